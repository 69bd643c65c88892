#include "engine/song/Life.h"

#include <vector>

namespace {

// A cell holding anything but 0 or 1 is dead in the next generation.
int32_t nextValue(int32_t value, int64_t neighbours)
{
    if (value == 1)
        return neighbours == 2 || neighbours == 3;
    if (value == 0)
        return neighbours == 3;
    return 0;
}

}  // namespace

void Life::nextGeneration(Grid<int32_t>& cells)
{
    Grid<int32_t> scratch(cells.rows, cells.cols);
    nextGeneration(cells, scratch);
}

void Life::nextGeneration(Grid<int32_t>& cells, Grid<int32_t>& scratch)
{
    const size_t rows = cells.rows;
    const size_t cols = cells.cols;
    if (rows == 0 || cols == 0)
        return;
    // Every cell is computed from the previous generation only, so the new
    // one is built apart and swapped in at the end.
    if (scratch.rows != rows || scratch.cols != cols)
        scratch = Grid<int32_t>(rows, cols);
    // Per row, the sum of each column over the row and its two wrapped
    // neighbours, with the wrapped column copied to each end: a neighbour sum
    // is then three adjacent entries less the cell itself. A remainder per
    // neighbour instead costs several times the whole generation. 64 bits,
    // so that stray large cell values cannot overflow.
    std::vector<int64_t> columns(cols + 2);
    for (size_t r = 0; r < rows; ++r) {
        const int32_t* above = cells[r == 0 ? rows - 1 : r - 1];
        const int32_t* level = cells[r];
        const int32_t* below = cells[r == rows - 1 ? 0 : r + 1];
        for (size_t c = 0; c < cols; ++c)
            columns[c + 1] = int64_t{above[c]} + level[c] + below[c];
        columns[0] = columns[cols];
        columns[cols + 1] = columns[1];
        int32_t* next = scratch[r];
        for (size_t c = 0; c < cols; ++c)
            next[c] = nextValue(level[c], columns[c] + columns[c + 1] + columns[c + 2] - level[c]);
    }
    cells.data.swap(scratch.data);
}
