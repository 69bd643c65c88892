#pragma once

#include <cstdint>
#include <string>

// A sound placed on a grid cell, or a palette entry (whose active is 0).
struct SoundCell {
    uint8_t active = 0;
    std::string color;   // name in the Display's colour pictures
    std::string sample;  // name in the SoundBank's chunks
};
