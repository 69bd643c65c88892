#pragma once

#include <cstddef>
#include <vector>

// A rows by cols grid stored row by row in one block, addressed grid[row][column].
template <typename T>
class Grid {
public:
    Grid(size_t rows, size_t cols) : rows(rows), cols(cols), data(rows * cols) {}

    T* operator[](size_t row) { return &data[row * cols]; }
    const T* operator[](size_t row) const { return &data[row * cols]; }

    size_t rows;
    size_t cols;
    std::vector<T> data;
};
