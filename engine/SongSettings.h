#pragma once

#include <cstdint>

// The settings a song brings, with the values of a new song.
struct SongSettings {
    int32_t tempo = 200;  // milliseconds a generation lasts; below 1 one per frame
    uint8_t loopMode = 1;
    uint32_t loopLength = 8;

    bool operator==(const SongSettings& other) const
    {
        return tempo == other.tempo && loopMode == other.loopMode && loopLength == other.loopLength;
    }
    bool operator!=(const SongSettings& other) const { return !(*this == other); }
};
