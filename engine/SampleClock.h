#pragma once

#include <cstdint>

#include "engine/AudioFormat.h"

// When the generations of a run sound, in frames of the audio stream at
// 22050 per second. The n-th generation after an anchor sounds at
// anchor + round(n * tempo * 22050 / 1000), worked out in whole numbers, so
// every interval keeps the tempo to the frame and no error adds up however
// long the run lasts. A tempo change makes the last generation the new
// anchor, so it applies from the next generation on.
class SampleClock {
public:
    static constexpr uint32_t rate = AudioFormat::rate;

    // The frames k generations take at tempo milliseconds (at least 1),
    // rounded to the nearest frame, halves up.
    static uint64_t framesOf(uint64_t k, int32_t tempo);

    // The run's first generation sounds at frame first.
    void start(uint64_t first);
    void stop() { running = false; }

    // The frame at which the generation after the last one is due.
    uint64_t next(int32_t tempo) const;
    // The generation after the last one has come, at next(tempo).
    void advance(int32_t tempo);
    // The frame at which the last generation sounds.
    uint64_t last() const { return anchor + framesOf(count, anchorTempo); }

    bool running = false;

private:
    uint64_t anchor = 0;
    int32_t anchorTempo = 1;
    uint64_t count = 0;  // generations since the anchor
};
