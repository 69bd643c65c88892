/*
 * Carries songs and patterns between files and the engine. Loading reads a song path into a
 * separate Song and applies it, and stamps any other path as a pattern; both kinds of saving write
 * a song the engine makes at that moment.
 */
#include "audio/SoundBank.h"
#include "engine/song/Pattern.h"
#include "preset/Autosave.h"
#include "preset/PatternFile.h"
#include "preset/PresetFile.h"
#include "preset/PresetFolder.h"
#include "sequencer/Sequencer.h"

size_t Sequencer::missingSamples(const Song& song) const
{
    return soundBank.missingSamples(song).size();
}

Result<size_t> Sequencer::loadFile(const std::string& path)
{
    if (PresetFolder::isSong(path)) {
        Song song(engine.rows(), engine.cols());
        const Status loaded = PresetFile::load(path, song);
        // Returning before applySong leaves the engine's song untouched when the read fails.
        if (!loaded)
            return fail(loaded.error());
        engine.applySong(song);
        // Loads the samples the new sound table names before the missing ones are counted.
        refreshSounds();
        return missingSamples(song);
    }
    // Columns come before rows here, the reverse of Song's constructor.
    const Result<Pattern> pattern = PatternFile::load(path, engine.cols(), engine.rows());
    if (!pattern)
        return fail(pattern.error());
    const Status stamped = engine.stampPattern(pattern.value());
    if (!stamped)
        return fail(stamped.error());
    // With 0 the chooser says only "loaded" and the name; 2 would add ", 2 samples missing".
    return size_t{0};
}

Status Sequencer::saveFile(const std::string& path) const
{
    return PresetFile::save(path, engine.makeSong());
}

Status Sequencer::autosave() const
{
    return Autosave::save(presetFolder, engine.makeSong());
}
