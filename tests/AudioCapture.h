#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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

// Times in milliseconds at which sound starts after at least quietMs of
// near-silence; "sound" is any frame louder than a fraction of the peak.
inline std::vector<double> findOnsets(const std::vector<int16_t>& stereo, double quietMs = 40.0)
{
    const double rate = 22050.0;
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
