#pragma once

#include <cstdint>

#include "engine/song/Grid.h"

// Conway's rule on a grid whose edges wrap around: birth on three
// neighbours, survival on two or three. Only a value of exactly 1 is alive.
namespace Life {

// Replaces cells with their next generation.
void nextGeneration(Grid<int32_t>& cells);
// The same, built in scratch, which then holds the generation replaced:
// nothing is allocated once scratch has the grid's size.
void nextGeneration(Grid<int32_t>& cells, Grid<int32_t>& scratch);

}  // namespace Life
