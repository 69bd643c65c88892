#pragma once

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads what SDL's disk audio driver captured: raw signed 16-bit little-endian
// stereo frames at 22050 Hz.
inline std::vector<int16_t> readCapturedAudio(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

// Whether SDL's disk audio driver records the program's own stream, sample
// for sample. SDL 1.2's does; sdl12-compat's (1.2.50 and later) records
// SDL2's stream instead, converted to 44100 Hz and made at about half the
// real pace, so only its levels and its intervals read at its own rate hold.
inline bool captureIsTheStream()
{
    return SDL_Linked_Version()->patch < 50;
}

// The frames per second of what the disk driver records.
inline double captureRate()
{
    return captureIsTheStream() ? 22050.0 : 44100.0;
}

// Times in milliseconds at which sound starts after at least quietMs of
// near-silence; "sound" is any frame louder than a fraction of the peak.
// rate is the capture's frames per second.
inline std::vector<double> findOnsets(const std::vector<int16_t>& stereo, double quietMs = 40.0,
                                      double rate = 22050.0)
{
    int peak = 0;
    for (int16_t sample : stereo)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    std::vector<double> onsets;
    if (peak == 0)
        return onsets;
    const int threshold = peak / 5;
    const size_t quietFrames = static_cast<size_t>(quietMs * rate / 1000.0);
    size_t quietRun = quietFrames;  // the capture starts in silence
    for (size_t frame = 0; 2 * frame + 1 < stereo.size(); ++frame) {
        const int level = std::max(std::abs(static_cast<int>(stereo[2 * frame])),
                                   std::abs(static_cast<int>(stereo[2 * frame + 1])));
        if (level < threshold) {
            ++quietRun;
            continue;
        }
        if (quietRun >= quietFrames)
            onsets.push_back(frame * 1000.0 / rate);
        quietRun = 0;
    }
    return onsets;
}

// What a 16-bit PCM WAV file holds, as far as its header tells; no samples
// when it is not one.
struct WaveFile {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint32_t riffSize = 0;
    uint32_t fileSize = 0;
    std::vector<int16_t> samples;  // interleaved
};

inline WaveFile readWaveFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    WaveFile wave;
    wave.fileSize = static_cast<uint32_t>(bytes.size());
    if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF" || std::string(bytes.data() + 8, 4) != "WAVE")
        return wave;
    wave.riffSize = dword(4);
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + dword(at + 4)) {
        const std::string tag(bytes.data() + at, 4);
        if (tag == "fmt " && at + 24 <= bytes.size()) {
            wave.channels = static_cast<uint16_t>(word(at + 10));
            wave.rate = dword(at + 12);
            wave.bits = static_cast<uint16_t>(word(at + 22));
        } else if (tag == "data") {
            const size_t end = std::min<size_t>(bytes.size(), at + 8 + dword(at + 4));
            for (size_t i = at + 8; i + 1 < end; i += 2)
                wave.samples.push_back(static_cast<int16_t>(word(i)));
            break;
        }
    }
    return wave;
}
