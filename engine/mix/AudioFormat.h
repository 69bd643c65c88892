#pragma once

#include <cstdint>

// The audio stream the program mixes and the render writes: interleaved
// 16-bit stereo at 22,050 frames a second, mixed in buffers of 512 frames.
namespace AudioFormat {
constexpr uint32_t rate = 22050;
constexpr int channels = 2;
constexpr uint32_t bufferFrames = 512;
}  // namespace AudioFormat
