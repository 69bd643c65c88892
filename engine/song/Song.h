#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mix/SoundNumber.h"
#include "engine/song/Grid.h"
#include "engine/song/SongSettings.h"
#include "engine/song/SoundCell.h"
#include "engine/song/StartValues.h"

// Whether any sound of table is soloed, which leaves the others out.
inline bool anySolo(const std::vector<SoundCell>& table)
{
    return std::any_of(table.begin(), table.end(), [](const SoundCell& sound) { return sound.mix.solo; });
}

// Whether a sound is heard: not muted, and not left out by another's solo
// (anySolo of its table). The voices and the MIDI notes keep to this one rule.
inline bool audible(const SoundMix& mix, bool anySolo)
{
    return !mix.mute && (mix.solo || !anySolo);
}

// A pattern of a song other than the one in Song's own grids: its number
// (1 to 16), grid, sounds and loop length. The tempo, the mix and the
// trigger stay the song's.
struct SongPattern {
    uint32_t number = 0;
    Grid<int32_t> cells;
    Grid<SoundNumber> sounds;
    uint32_t loopLength = 8;
};

// One song: everything a preset file holds.
struct Song {
    static constexpr uint32_t mostPatterns = 16;
    static constexpr size_t longestChain = 256;

    // A song of the grid's size at start-up.
    Song() : Song(StartValues().rows, StartValues().cols) {}
    Song(size_t rows, size_t cols) : cells(rows, cols), sounds(rows, cols) {}

    // The sound a number refers to in table, or null for noSound or a
    // number the table does not hold.
    const SoundCell* sound(SoundNumber number) const
    {
        return number == noSound || number > table.size() ? nullptr : &table[number - 1];
    }

    SongSettings settings;
    Grid<int32_t> cells;       // 0 dead, 1 alive; its size is the size a file must have
    Grid<SoundNumber> sounds;  // by number into table
    std::vector<SoundCell> table;
    // The song's other patterns by rising number; a file's grids are
    // pattern 1, and its sections patterns 2 to 16.
    std::vector<SongPattern> patterns;
    // The patterns played in order, one pass of each one's loop, then over
    // again (or to a stop with chainStops); empty: the current pattern loops.
    std::vector<uint32_t> chain;
    bool chainStops = false;
};
