#pragma once

#include <cstdint>
#include <cstdio>

// Writes 16-bit stereo PCM WAV files at 22050 Hz, the stream's own format,
// into a file opened for writing: the header, then the frames after it.
class WaveWriter {
public:
    // The most frames a WAV file can hold: its sizes are 32-bit.
    static constexpr uint64_t maxFrames = (UINT32_MAX - 36) / 4;

    // Writes the 44-byte header for frames frames at the file's start and
    // leaves the position behind it. Returns false when that fails or
    // frames is above maxFrames.
    static bool writeHeader(std::FILE* file, uint64_t frames);

    // Appends count frames, little-endian whatever the machine. Returns
    // false when they could not all be written.
    static bool writeFrames(std::FILE* file, const int16_t* frames, uint32_t count);
};
