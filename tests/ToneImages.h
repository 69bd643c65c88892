#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

// The level of a tone's strongest image or other stray component below the
// tone, in dB, read from one channel of interleaved stereo frames through a
// four-term Blackman-Harris window (sidelobes 92 dB down) over a power of
// two of frames from first on.
inline double imagesBelowTone(const std::vector<float>& stereo, size_t first, size_t size, double rate,
                              double tone)
{
    std::vector<std::complex<double>> bins(size);
    const double pi = std::acos(-1.0);
    for (size_t n = 0; n < size; ++n) {
        const double x = 2 * pi * static_cast<double>(n) / static_cast<double>(size - 1);
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        bins[n] = stereo[2 * (first + n)] * window;
    }
    // An iterative radix-2 transform.
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(bins[i], bins[j]);
    }
    for (size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * pi / static_cast<double>(length));
        for (size_t i = 0; i < size; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> a = bins[i + k];
                const std::complex<double> b = bins[i + k + length / 2] * w;
                bins[i + k] = a + b;
                bins[i + k + length / 2] = a - b;
            }
        }
    }
    // The window's main lobe is four bins either side; a few more leave
    // room for the tone falling between bins.
    const auto toneBin = static_cast<long>(std::lround(tone * static_cast<double>(size) / rate));
    double toneLevel = 0;
    double stray = 1e-30;
    for (size_t k = 1; k < size / 2; ++k) {
        const double level = std::abs(bins[k]);
        if (std::labs(static_cast<long>(k) - toneBin) <= 6)
            toneLevel = std::max(toneLevel, level);
        else
            stray = std::max(stray, level);
    }
    return 20 * std::log10(toneLevel / stray);
}

// Interleaved 16-bit frames as floats of full scale 1.
inline std::vector<float> asFloats(const std::vector<int16_t>& frames)
{
    std::vector<float> values(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        values[i] = static_cast<float>(frames[i]) / 32768.0f;
    return values;
}
