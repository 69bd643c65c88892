#pragma once

#include <cstdint>
#include <string>

// WAV files built byte by byte, so a test can say exactly what the format
// chunk claims.
namespace WaveBytes {

inline std::string littleEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string chunk(const std::string& tag, const std::string& body)
{
    return tag + littleEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

// The 16 common bytes of a format chunk; ADPCM appends its own fields.
inline std::string format(uint16_t encoding, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits)
{
    return littleEndian(encoding, 2) + littleEndian(channels, 2) + littleEndian(rate, 4) +
           littleEndian(rate * blockAlign, 4) + littleEndian(blockAlign, 2) + littleEndian(bits, 2);
}

inline std::string pcm(uint16_t channels, uint32_t rate, uint16_t bits)
{
    return format(1, channels, rate, static_cast<uint16_t>(channels * bits / 8), bits);
}

// Mono MS ADPCM: 500 samples in blocks of 256 bytes, the 7 standard pairs.
inline std::string msAdpcm(uint16_t blockAlign = 256, uint16_t samplesPerBlock = 500)
{
    std::string pairs;
    for (int value : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        pairs += littleEndian(static_cast<uint16_t>(value), 2);
    return format(2, 1, 22050, blockAlign, 4) + littleEndian(32, 2) + littleEndian(samplesPerBlock, 2) +
           littleEndian(7, 2) + pairs;
}

// Mono IMA ADPCM: 505 samples in blocks of 256 bytes.
inline std::string imaAdpcm(uint16_t blockAlign = 256, uint16_t samplesPerBlock = 505)
{
    return format(0x11, 1, 22050, blockAlign, 4) + littleEndian(2, 2) + littleEndian(samplesPerBlock, 2);
}

// A whole file: the format chunk, preceded by other chunks if given, and one
// 256-byte block of silence.
inline std::string file(const std::string& formatBody, const std::string& before = "")
{
    const std::string body = "WAVE" + before + chunk("fmt ", formatBody) + chunk("data", std::string(256, '\0'));
    return "RIFF" + littleEndian(static_cast<uint32_t>(body.size()), 4) + body;
}

}  // namespace WaveBytes
