#pragma once

#include <cstddef>
#include <string>

// The palette's sounds: one per colour picture of data/.
constexpr size_t paletteSize = 8;

// A sound: the colour it is drawn with and the sample it plays. The palette
// holds eight; a song's table holds the ones its cells refer to by number.
struct SoundCell {
    std::string color;   // name in the Display's colour pictures
    std::string sample;  // name in the SoundBank's samples

    bool operator==(const SoundCell& other) const { return color == other.color && sample == other.sample; }
    bool operator!=(const SoundCell& other) const { return !(*this == other); }
};
