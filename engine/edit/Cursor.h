#pragma once

#include <cstdint>

// The grid cursor; 8-bit fields limit the grid to 256 by 256 cells.
class Cursor {
public:
    uint8_t getColumn() const { return column; }
    uint8_t getRow() const { return row; }
    void setColumn(uint8_t value) { column = value; }
    void setRow(uint8_t value) { row = value; }

    uint8_t column = 0;
    uint8_t row = 0;
};
