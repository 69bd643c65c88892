#pragma once

#include <cstdint>

// A millisecond stopwatch over SDL_GetTicks. Elapsed times are differences
// taken modulo 2^32, so a measurement across the clock's wrap still holds.
class Timer {
public:
    Timer();

    // Starts, or restarts, the measurement at 0.
    void start();

    // Milliseconds since the last start; 0 on a timer never started.
    int32_t ticks() const;

    uint32_t startTicks;
    bool started;
};
