#pragma once

#include <cstddef>
#include <cstdint>

// Looks at a sample file's bytes before they reach the mixer. SDL's WAV
// reader trusts the format chunk: no channels or no sample rate send its
// converter into an endless loop over a fixed-size filter table, and an
// ADPCM block alignment of 0 divides by zero. Such a file must never be
// handed over, or the program would die at every start.
class WaveCheck {
public:
    // False for a RIFF/WAVE file whose format chunk is missing, cut short or
    // outside what SDL decodes and converts safely; true for every other
    // file, which the mixer judges by itself (AIFF, VOC, Ogg, or no sound at
    // all).
    static bool loadable(const uint8_t* bytes, std::size_t size);
};
