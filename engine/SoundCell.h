#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The palette's sounds: one per colour picture of data/.
constexpr size_t paletteSize = 8;

// How a sound plays in the mix, as a musician sets it: the defaults leave
// the sample as it was recorded, centred.
struct SoundMix {
    static constexpr int32_t levelOff = -60;  // dB; the lowest level is silence
    static constexpr int32_t levelMax = 6;
    static constexpr int32_t panMax = 100;    // -100 hard left to 100 hard right
    static constexpr int32_t tuneMax = 240;   // tenths of a semitone either way
    static constexpr int32_t chokeGroups = 8;

    int32_t level = 0;  // dB, levelOff to levelMax
    int32_t pan = 0;
    int32_t tune = 0;   // tenths of a semitone
    int32_t choke = 0;  // 0 for none, or the group 1 to chokeGroups
    bool mute = false;
    bool solo = false;

    bool isDefault() const { return *this == SoundMix(); }
    bool operator==(const SoundMix& other) const
    {
        return level == other.level && pan == other.pan && tune == other.tune && choke == other.choke &&
               mute == other.mute && solo == other.solo;
    }
    bool operator!=(const SoundMix& other) const { return !(*this == other); }
};

// A sound: the colour it is drawn with, the sample it plays and how it is
// mixed. The palette holds eight; a song's table holds the ones its cells
// refer to by number. A colour and a sample name one sound: a table holds
// each pair once, and its mix goes with it.
struct SoundCell {
    std::string color;   // name in the Display's colour pictures
    std::string sample;  // name in the SoundBank's samples
    SoundMix mix{};

    bool sameSound(const SoundCell& other) const { return color == other.color && sample == other.sample; }
    bool operator==(const SoundCell& other) const { return sameSound(other) && mix == other.mix; }
    bool operator!=(const SoundCell& other) const { return !(*this == other); }
};
