#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Result.h"

// Reads a sample file a musician owns through libsndfile (WAV in any PCM
// or float width, AIFF, FLAC, Ogg Vorbis) and makes the frames the voices
// play of it: interleaved 16-bit stereo at the engine's rate, converted
// once here with the best sinc filter. 16-bit samples keep eight minute-long
// stereo sounds well within the memory of a handheld.
class SampleFile {
public:
    // Larger files are not read at all: a minute of stereo at 192 kHz in
    // 32-bit still fits.
    static constexpr uint64_t maxBytes = uint64_t{128} << 20;
    static constexpr uint32_t maxSeconds = 60;

    // The sound of the regular file at path, or why there is none, as the
    // reason alone ("12-bit packed PCM is not supported"); the caller names
    // the file.
    static Result<std::vector<int16_t>> load(const std::string& path, uint32_t rate);

    // The same for a file's bytes already in memory; reads only inside
    // them, whatever they hold.
    static Result<std::vector<int16_t>> decode(const uint8_t* bytes, size_t size, uint32_t rate);
};
