#include "audio/SoundBank.h"
#include "engine/Pattern.h"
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
        const std::string error = PresetFile::load(path, song);
        if (!error.empty())
            return error;
        missing = missingSamples(song);
        engine.applySong(song);
        refreshSounds();
        return "";
    }
    Pattern pattern;
    const std::string error = PatternFile::load(path, pattern, engine.cols(), engine.rows());
    if (!error.empty())
        return error;
    return engine.stampPattern(pattern);
}

std::string Sequencer::saveFile(const std::string& path) const
{
    return PresetFile::save(path, engine.makeSong());
}

std::string Sequencer::autosave() const
{
    Autosave::keepPrevious(presetFolder);
    return saveFile(Autosave::latestPath(presetFolder));
}
