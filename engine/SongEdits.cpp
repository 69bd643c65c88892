#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"

Song Engine::makeSong() const
{
    Song song(rows, cols);
    song.tempo = tempo;
    song.loopMode = loopMode;
    song.loopLength = loopLength;
    // While running, cells are only some generation of the loop; what the
    // user composed is the pattern the loop starts from.
    song.cells = isRunning() ? savedCells : cells;
    song.sounds = sounds;
    song.table = soundTable;
    return song;
}

void Engine::applySong(const Song& song)
{
    const SongState before = beginEdit();
    // The table starts over from the palette, so that it never grows with
    // the songs loaded one after another; a song's sound that the palette
    // holds takes the palette's number.
    soundTable = palette;
    std::vector<SoundNumber> renumbered(song.table.size() + 1, noSound);
    for (size_t k = 0; k < song.table.size(); ++k) {
        const size_t at = static_cast<size_t>(
            std::find(soundTable.begin(), soundTable.end(), song.table[k]) - soundTable.begin());
        if (at == soundTable.size())
            soundTable.push_back(song.table[k]);
        renumbered[k + 1] = static_cast<SoundNumber>(at + 1);
    }
    ++soundTableChanges;
    cells = song.cells;
    savedCells = song.cells;
    for (size_t i = 0; i < sounds.data.size() && i < song.sounds.data.size(); ++i) {
        const SoundNumber number = song.sounds.data[i];
        sounds.data[i] = number < renumbered.size() ? renumbered[number] : noSound;
    }
    setTempo(song.tempo);
    setLoopMode(song.loopMode);
    setLoopLength(song.loopLength);
    setGeneration(0);
    keepEdit(EditKind::LoadSong, before);
}

std::string Engine::stampPattern(const Pattern& pattern)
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
    const bool running = isRunning();
    const SongState before = beginEdit();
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
    keepEdit(EditKind::StampPattern, before);
    return "";
}
