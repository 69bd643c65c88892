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

std::string Sequencer::loadFile(const std::string& path, size_t& missing)
{
    missing = 0;
    if (PresetFolder::isSong(path)) {
        Song song(engine.rows(), engine.cols());
        const Status loaded = PresetFile::load(path, song);
        if (!loaded)
            return loaded.error();
        missing = missingSamples(song);
        engine.applySong(song);
        refreshSounds();
        return "";
    }
    const Result<Pattern> pattern = PatternFile::load(path, engine.cols(), engine.rows());
    if (!pattern)
        return pattern.error();
    return engine.stampPattern(pattern.value()).error();
}

std::string Sequencer::saveFile(const std::string& path) const
{
    return PresetFile::save(path, engine.makeSong()).error();
}

std::string Sequencer::autosave() const
{
    return Autosave::save(presetFolder, engine.makeSong()).error();
}
