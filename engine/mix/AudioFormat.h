#pragma once

#include <cstdint>

// The audio stream the program mixes and the render writes: interleaved
// 16-bit stereo at the rate config.ini's audio.rate sets, read once at
// start and handed to what is made at that rate (the engine, the mixer,
// the render). 22,050 frames a second is the older rate, which the
// handheld keeps; 48,000 keeps what lies above 11 kHz (hats, cymbals).
namespace AudioFormat {
constexpr uint32_t defaultRate = 48000;
constexpr uint32_t classicRate = 22050;
constexpr uint32_t highestRate = 48000;
constexpr int channels = 2;

constexpr bool supported(uint32_t rate)
{
    return rate == 22050 || rate == 44100 || rate == 48000;
}

// Frames in a buffer of the stream: about 23 ms at every rate, the time the
// frame loop's lead and the device's latency were measured with.
constexpr uint32_t bufferFrames(uint32_t rate)
{
    return rate > classicRate ? 1024 : 512;
}
}  // namespace AudioFormat
