#include "sequencer/Sequencer.h"

#include <cstdint>

namespace {

// Conway's rule for one cell from its neighbours' sum. Only a value of
// exactly 1 is alive, and a cell holding anything but 0 or 1 is dead in the
// next generation.
int32_t nextValue(const int32_t* above, const int32_t* level, const int32_t* below, uint32_t left,
                  uint32_t c, uint32_t right)
{
    // Wide enough that stray large values cannot overflow.
    const int64_t sum = int64_t{above[left]} + above[c] + above[right] + level[left] + level[right] +
                        below[left] + below[c] + below[right];
    if (level[c] == 1)
        return sum == 2 || sum == 3;
    if (level[c] == 0)
        return sum == 3;
    return 0;
}

}  // namespace

void Sequencer::nextGeneration()
{
    if (cols == 0)
        return;
    // Every cell is computed from the previous generation only, so the new
    // one is built apart and swapped in at the end.
    Grid<int32_t> scratch(rows, cols);
    for (uint32_t r = 0; r < rows; ++r) {
        // The field is a torus. The wrap is worked out once per row and for
        // the two edge columns, not per neighbour: a remainder for every
        // neighbour costs several times the whole generation, and interior
        // columns without a wrap test let the compiler keep the loop tight.
        const int32_t* above = cells[r == 0 ? rows - 1 : r - 1];
        const int32_t* level = cells[r];
        const int32_t* below = cells[r == rows - 1 ? 0 : r + 1];
        int32_t* next = scratch[r];
        next[0] = nextValue(above, level, below, cols - 1, 0, cols > 1 ? 1 : 0);
        for (uint32_t c = 1; c + 1 < cols; ++c)
            next[c] = nextValue(above, level, below, c - 1, c, c + 1);
        if (cols > 1)
            next[cols - 1] = nextValue(above, level, below, cols - 2, cols - 1, 0);
    }
    cells.data.swap(scratch.data);
}

void Sequencer::advanceGeneration()
{
    generation += 1;
    if (loopMode != 0 && generation >= loopLength) {
        cells.data = savedCells.data;
        generation = 0;
    } else {
        nextGeneration();
    }
}
