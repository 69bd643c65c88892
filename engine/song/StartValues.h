#pragma once

#include <cstdint>

// What the sequencer starts with besides a new song's settings: the
// program, the tests and the benchmarks all build it from these.
struct StartValues {
    uint8_t patternNumber = 0;
    uint32_t rows = 26;
    uint32_t cols = 40;
    uint32_t selectedSound = 0;
};
