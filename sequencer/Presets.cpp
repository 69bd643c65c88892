#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "audio/SoundBank.h"
#include "preset/Autosave.h"
#include "preset/Pattern.h"
#include "preset/PatternFile.h"
#include "preset/PresetFile.h"
#include "preset/Song.h"
#include "sequencer/Sequencer.h"

namespace {

// In any case, as the pattern reader takes its endings.
bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() &&
           strcasecmp(text.c_str() + text.size() - ending.size(), ending.c_str()) == 0;
}

// Behind the menu (and the chooser in it) the mode that was left counts.
bool isRunning(const Sequencer& sequencer)
{
    return sequencer.mode == Running || (sequencer.mode == Menu && sequencer.previousMode == Running);
}

}  // namespace

Song Sequencer::makeSong() const
{
    Song song(rows, cols);
    song.tempo = tempo;
    song.loopMode = loopMode;
    song.loopLength = loopLength;
    // While running, cells are only some generation of the loop; what the
    // user composed is the pattern the loop starts from.
    song.cells = isRunning(*this) ? savedCells : cells;
    // A removed sound keeps its names on the cell, but it is not part of the song.
    for (size_t i = 0; i < sounds.data.size(); ++i) {
        if (sounds.data[i].active != 0)
            song.sounds.data[i] = sounds.data[i];
    }
    return song;
}

void Sequencer::applySong(const Song& song)
{
    cells = song.cells;
    savedCells = song.cells;
    sounds = song.sounds;
    setTempo(song.tempo);
    setLoopMode(song.loopMode);
    setLoopLength(song.loopLength);
    setGeneration(0);
}

std::string Sequencer::stampPattern(const Pattern& pattern)
{
    if (pattern.width > cols || pattern.height > rows ||
        pattern.alive.size() != size_t{pattern.width} * pattern.height) {
        char text[96];
        std::snprintf(text, sizeof text, "pattern is %u by %u, the grid holds %u by %u",
                      static_cast<unsigned>(pattern.width), static_cast<unsigned>(pattern.height),
                      static_cast<unsigned>(cols), static_cast<unsigned>(rows));
        return text;
    }
    // Stamped while running, the pattern belongs to the loop from now on;
    // otherwise the next restore would take it away again.
    const bool running = isRunning(*this);
    for (uint32_t r = 0; r < pattern.height; ++r) {
        for (uint32_t c = 0; c < pattern.width; ++c) {
            if (pattern.alive[size_t{r} * pattern.width + c] == 0)
                continue;
            const uint32_t row = (cursor.row + r) % rows;
            const uint32_t column = (cursor.column + c) % cols;
            cells[row][column] = 1;
            if (running)
                savedCells[row][column] = 1;
        }
    }
    return "";
}

// A sample that failed to load is registered without data and plays as
// little as one that is not there at all.
size_t Sequencer::missingSamples(const Song& song) const
{
    std::set<std::string> missing;
    for (const SoundCell& sound : song.sounds.data) {
        if (sound.active == 0)
            continue;
        const auto found = soundBank.chunks.find(sound.sample);
        if (found == soundBank.chunks.end() || found->second == nullptr)
            missing.insert(sound.sample);
    }
    return missing.size();
}

std::string Sequencer::loadFile(const std::string& path, size_t& missing)
{
    missing = 0;
    if (endsWith(path, ".preset")) {
        Song song(rows, cols);
        const std::string error = PresetFile::load(path, song);
        if (!error.empty())
            return error;
        missing = missingSamples(song);
        applySong(song);
        return "";
    }
    Pattern pattern;
    const std::string error = PatternFile::load(path, pattern, cols, rows);
    if (!error.empty())
        return error;
    return stampPattern(pattern);
}

std::string Sequencer::saveFile(const std::string& path) const
{
    return PresetFile::save(path, makeSong());
}

std::string Sequencer::autosave() const
{
    Autosave::keepPrevious(presetFolder);
    return saveFile(std::string(presetFolder) + "/autosave.preset");
}

std::string Sequencer::newPresetPath(const std::string& folder)
{
    for (unsigned n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/preset-%02u.preset", n);
        const std::string path = folder + name;
        // Anything by that name is taken, a directory or a dangling link too.
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return path;
    }
}
