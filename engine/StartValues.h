#pragma once

#include <cstdint>

// What the sequencer starts with: the program, the tests and the benchmarks
// all build it from these.
struct StartValues {
    uint8_t patternNumber = 0;
    uint32_t rows = 26;
    uint32_t cols = 40;
    uint8_t loopMode = 1;
    uint32_t loopLength = 8;
    int32_t tempo = 200;
    uint32_t selectedSound = 0;
};
