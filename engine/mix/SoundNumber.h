#pragma once

#include <cstdint>

// A cell's sound: 0 for none, otherwise 1 + its index in a table of sounds.
using SoundNumber = uint16_t;
constexpr SoundNumber noSound = 0;
