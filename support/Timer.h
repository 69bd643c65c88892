#pragma once

#include <cstdint>

// A millisecond stopwatch over a clock the caller reads (SDL_GetTicks in the
// program, made-up times in the tests). Elapsed times are differences taken
// modulo 2^32, so a measurement across the clock's wrap still holds.
class Timer {
public:
    // Starts, or restarts, the measurement at now.
    void start(uint32_t now);

    // Milliseconds from the last start to now; 0 on a timer never started.
    int32_t ticks(uint32_t now) const;

    uint32_t startTicks = 0;
    bool started = false;
};
