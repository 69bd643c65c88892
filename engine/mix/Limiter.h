#pragma once

#include <cstdint>

#include "engine/mix/AudioFormat.h"

// The tracks' last stage: a look-ahead peak limiter that turns a float stereo
// mix into 16-bit frames that never pass the ceiling. It delays the mix by
// lookahead frames and lowers the gain over those frames before a peak, so
// the gain never jumps; it comes back with a slow release, which keeps a
// steady beat from pumping.
class Limiter {
public:
    // 4 ms at the highest rate: the size of the limiter's tables.
    static constexpr uint32_t longestLookahead = AudioFormat::highestRate * 4 / 1000;
    // -1.06 dBFS: a value rounded from below it stays under -1 dBFS.
    static constexpr float ceiling = 29000.0f;
    // The gain comes back with this time constant: slower than a beat, so a
    // steady kick pushed 6 dB in sees its reduction vary by less than 1 dB
    // over a beat, where 0.25 s let it swing by 2.4 dB.
    static constexpr float releaseSeconds = 1.0f;

    // The limiter of a stream of rate frames a second.
    explicit Limiter(uint32_t rate);

    // Frames the mix is delayed by: 4 ms.
    uint32_t lookahead() const { return lookahead_; }

    // Takes frames stereo frames of mix (interleaved, full scale 32768) and
    // writes the frames lookahead earlier, limited, into out.
    void process(const float* mix, int16_t* out, uint32_t frames);

    // The gain applied so far, for measuring: its lowest value and its sum
    // over every frame written (the mean is gainSum / framesDone).
    float lowestGain = 1;
    float lastGain = 1;  // of the last frame written
    double gainSum = 0;
    uint64_t framesDone = 0;

private:
    struct Held {
        uint64_t frame;
        float gain;
    };

    // The gain of the frame going out as a frame of mix (left, right) comes
    // in; slot is the frame's place in recent.
    float nextGain(float left, float right, uint32_t slot);
    void applyGains(float* slots, const float* mix, const float* gains, int16_t* out, uint32_t frames);

    uint32_t lookahead_;
    // The mix waiting to go out, lookahead frames.
    float delayed[2 * longestLookahead] = {};
    // The gains the coming frames need, smallest first, over lookahead + 1
    // frames: each entry is smaller than every one after it.
    Held held[longestLookahead + 2] = {};
    uint32_t heldFirst = 0;
    uint32_t heldCount = 0;
    // The released gain of the last lookahead frames, averaged into a ramp.
    float recent[longestLookahead];
    double recentSum;
    uint32_t at = 0;  // where the next frame goes in delayed and recent
    float envelope = 1;
    float release;
    uint64_t frame = 0;
};
