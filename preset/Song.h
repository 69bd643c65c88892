#pragma once

#include <cstddef>
#include <cstdint>

#include "sequencer/Grid.h"
#include "sequencer/SoundCell.h"

// One song: everything a preset file holds.
struct Song {
    Song(size_t rows, size_t cols) : cells(rows, cols), sounds(rows, cols) {}

    int32_t tempo = 200;
    uint8_t loopMode = 1;
    uint32_t loopLength = 8;
    Grid<int32_t> cells;     // 0 dead, 1 alive; its size is the size a file must have
    Grid<SoundCell> sounds;  // active cells carry color + sample; inactive cells are default SoundCell{}
};
