#pragma once

#include <cstdint>
#include <vector>

// A Life pattern: width by height, row by row, 1 alive.
struct Pattern {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> alive;  // width * height
};
