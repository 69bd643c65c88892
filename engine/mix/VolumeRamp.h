#pragma once

#include <cstdint>

// The volume of the whole stream in nine levels: 8 leaves every value as it
// is, 0 is silence, and the levels 1 to 8 lie 4 dB apart (1 is 28 dB down).
// 4 dB is a step anyone hears, and seven of them reach a level still
// audible next to a quiet room. A change glides over rampFrames so the
// stream has no step that clicks.
class VolumeRamp {
public:
    static constexpr int unity = 8;
    static constexpr uint32_t rampFrames = 256;  // 11.6 ms at 22050 Hz, 5.3 ms at 48 kHz

    // The gain of a level in 1/65536ths; levels out of 0..8 are clamped.
    static int32_t gainOf(int level);

    // Starts the glide to level from the gain applied now.
    void setLevel(int level);

    // Scales frames interleaved stereo frames in place. At unity, once any
    // glide has ended, the stream is left untouched.
    void apply(int16_t* stream, uint32_t frames);

    int level = unity;

private:
    int32_t gainNow() const;

    int32_t from = 65536;
    int32_t to = 65536;
    uint32_t glided = rampFrames;  // frames of the glide done
};
