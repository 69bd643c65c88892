#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "EngineReplay.h"
#include "engine/Engine.h"

namespace {

// Living cells as (row, column) pairs.
using LiveSet = std::set<std::pair<uint32_t, uint32_t>>;

class LifeTest : public testing::Test {
protected:
    void setLive(const LiveSet& cells)
    {
        for (uint32_t r = 0; r < engine.rows(); ++r)
            for (uint32_t c = 0; c < engine.cols(); ++c)
                engine.setCell(r, c, 0);
        for (const auto& [row, col] : cells)
            engine.setCell(row, col, 1);
    }

    LiveSet live() const
    {
        LiveSet result;
        for (uint32_t r = 0; r < engine.rows(); ++r)
            for (uint32_t c = 0; c < engine.cols(); ++c)
                if (engine.cells()[r][c] == 1)
                    result.insert({r, c});
        return result;
    }

    // (row, col) brought back onto the torus from either side.
    std::pair<uint32_t, uint32_t> wrap(int row, int col) const
    {
        const int rows = static_cast<int>(engine.rows());
        const int cols = static_cast<int>(engine.cols());
        return {static_cast<uint32_t>((row % rows + rows) % rows),
                static_cast<uint32_t>((col % cols + cols) % cols)};
    }

    // Advances one loop tick and says whether it restored the saved grid or
    // computed exactly one Life step of the grid it found.
    void expectTick(uint32_t expectedGeneration)
    {
        Engine alone = engine;
        alone.nextGeneration();
        const Grid<int32_t> lifeStep = alone.cells();

        engine.advanceGeneration();
        EXPECT_EQ(engine.transport().generation(), expectedGeneration);
        if (expectedGeneration == 0)
            EXPECT_EQ(engine.cells().data, engine.startPattern().data) << "expected a restore";
        else
            EXPECT_EQ(engine.cells().data, lifeStep.data) << "expected one Life step";
    }

    // 26 by 40 cells, as the program starts.
    Engine engine{testStart(), shippedPalette()};
};

// The blinker also pins down that every cell is computed from the previous
// generation only: updating in place turns it into a different shape.
TEST_F(LifeTest, BlinkerAlternatesAnywhereOnTheTorus)
{
    struct Case {
        const char* name;
        int row, col;
    };
    const Case cases[] = {
        {"middle", 10, 10},
        {"across the left and right edges", 10, 0},
        {"across the top and bottom edges", 0, 20},
        {"top-left corner", 0, 0},
        {"bottom-right corner", 25, 39},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const LiveSet horizontal = {wrap(test.row, test.col - 1), wrap(test.row, test.col),
                                    wrap(test.row, test.col + 1)};
        const LiveSet vertical = {wrap(test.row - 1, test.col), wrap(test.row, test.col),
                                  wrap(test.row + 1, test.col)};
        setLive(horizontal);
        engine.nextGeneration();
        EXPECT_EQ(live(), vertical);
        engine.nextGeneration();
        EXPECT_EQ(live(), horizontal);
    }
}

// A glider repeats its shape every 4 generations, one cell further along
// each axis; crossing an edge must not bend or break it.
TEST_F(LifeTest, GliderCrossesEdgesAndCorners)
{
    struct Case {
        const char* name;
        int row, col;  // top-left of the glider's 3 by 3 box
        int dr, dc;    // direction of travel
        int periods;
    };
    const Case cases[] = {
        {"leaves right, enters left", 10, 36, 1, 1, 6},
        {"leaves left, enters right", 10, 1, 1, -1, 5},
        {"leaves bottom, enters top", 22, 10, 1, 1, 6},
        {"leaves top, enters bottom", 1, 10, -1, 1, 5},
        {"bottom-right corner to top-left", 23, 37, 1, 1, 6},
        {"top-left corner to bottom-right", 0, 0, -1, -1, 4},
    };
    // Travels down and to the right.
    const std::pair<int, int> glider[] = {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto gliderAt = [&](int k) {
            LiveSet cells;
            for (auto [r, c] : glider) {
                const int row = test.dr > 0 ? r : 2 - r;
                const int col = test.dc > 0 ? c : 2 - c;
                cells.insert(wrap(test.row + row + test.dr * k, test.col + col + test.dc * k));
            }
            return cells;
        };
        setLive(gliderAt(0));
        for (int k = 1; k <= test.periods; ++k) {
            for (int g = 0; g < 4; ++g)
                engine.nextGeneration();
            EXPECT_EQ(live(), gliderAt(k)) << "after " << 4 * k << " generations";
        }
    }
}

// Cells are meant to hold 0 or 1; anything else is dead next generation but
// still adds its value to its neighbours' sums, exactly as an integer.
TEST_F(LifeTest, ValuesOtherThanZeroOrOne)
{
    struct Placed {
        uint32_t row, col;
        int32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Placed> cells;
        int32_t expected;  // of cell (10, 10)
    };
    const Case cases[] = {
        {"a 2 with two live neighbours does not survive", {{10, 10, 2}, {9, 9, 1}, {9, 10, 1}}, 0},
        {"a -1 with three live neighbours is not born",
         {{10, 10, -1}, {9, 9, 1}, {9, 10, 1}, {9, 11, 1}},
         0},
        {"a neighbour of 2 counts twice", {{9, 9, 2}, {9, 10, 1}}, 1},
        {"a neighbour of -1 cancels one", {{9, 9, 1}, {9, 10, 1}, {9, 11, 1}, {10, 9, 1}, {10, 11, -1}},
         1},
        {"huge neighbours do not wrap around to 3",
         {{9, 9, INT32_MAX},
          {9, 10, INT32_MAX},
          {9, 11, 1},
          {10, 9, 1},
          {10, 11, 1},
          {11, 9, 1},
          {11, 10, 1}},
         0},
        {"huge neighbours that cancel leave a plain 2",
         {{10, 10, 1},
          {9, 9, INT32_MAX},
          {9, 10, INT32_MAX},
          {9, 11, INT32_MIN},
          {10, 9, INT32_MIN},
          {10, 11, 1},
          {11, 9, 1},
          {11, 10, 1},
          {11, 11, 1}},
         1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        setLive({});
        for (const Placed& cell : test.cells)
            engine.setCell(cell.row, cell.col, cell.value);
        engine.nextGeneration();
        EXPECT_EQ(engine.cells()[10][10], test.expected);
        for (int32_t value : engine.cells().data)
            ASSERT_TRUE(value == 0 || value == 1) << value;
    }
}

// Each tick either restores the saved grid (generation back to 0) or
// computes one Life step; the expected generation after each tick says which.
TEST_F(LifeTest, LoopModeRestoresEveryLoopLengthTicks)
{
    struct Case {
        const char* name;
        uint8_t loopMode;
        uint32_t loopLength;
        uint32_t startGeneration;
        std::vector<uint32_t> generations;  // after each tick
    };
    const Case cases[] = {
        {"length 8: seven steps, then the saved grid", 1, 8, 0, {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {"length 2", 1, 2, 0, {1, 0, 1, 0}},
        {"length 1 never evolves", 1, 1, 0, {0, 0, 0}},
        {"length 0 never evolves", 1, 0, 0, {0, 0}},
        {"switched on past the length restores at once", 1, 8, 12, {0, 1}},
        {"the largest length is compared unsigned", 1, UINT32_MAX, UINT32_MAX - 2,
         {UINT32_MAX - 1, 0}},
        {"loop mode off keeps counting", 0, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    // A glider never returns to its start within these ticks, so a restore
    // cannot be mistaken for a Life step.
    const LiveSet glider = {{10, 11}, {11, 12}, {12, 10}, {12, 11}, {12, 12}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        setLive(glider);
        engine.start();
        // The grid has moved on from the saved one, so a restore that copies
        // nothing would show.
        engine.nextGeneration();
        engine.setLoopMode(test.loopMode);
        engine.setLoopLength(test.loopLength);
        engine.setGeneration(test.startGeneration);
        for (uint32_t expected : test.generations)
            expectTick(expected);
    }
}

}  // namespace
