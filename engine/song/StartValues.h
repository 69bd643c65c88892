#pragma once

#include <cstdint>

#include "engine/mix/AudioFormat.h"

// What the sequencer starts with besides a new song's settings: the
// program, the tests and the benchmarks all build it from these.
struct StartValues {
    uint8_t patternNumber = 0;
    uint32_t rows = 26;
    uint32_t cols = 40;
    uint32_t selectedSound = 0;
    // Frames a second of the audio stream the engine's clock counts
    // (config.ini's audio.rate).
    uint32_t rate = AudioFormat::defaultRate;
};
