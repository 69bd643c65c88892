// Finds the rhythm stamps of presets/rhythms/: small Life patterns whose
// top-left cell, the one a stamp puts under the cursor, is alive on chosen
// steps of a loop and dead on the others. The pattern itself is step 1 of
// the loop (loop.start = [pattern]); step k is its generation k - 1.
//
//   find_rhythms FOLDER   writes one ".cells" file a rhythm into FOLDER
//
// Every pattern of a 4 by 4 box is tried in the same order on the real grid
// and rule, and of those that fit a rhythm the one with the fewest cells
// wins, then the one whose loop stays smallest, then the first; so the
// search gives the same files every time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/song/Grid.h"
#include "engine/song/Life.h"
#include "engine/song/StartValues.h"
#include "support/AtomicFile.h"

namespace {

constexpr uint32_t boxWidth = 5;
constexpr uint32_t boxHeight = 4;
constexpr uint32_t longestLoop = 16;
// Where the box stands on the grid; the torus makes every place alike.
constexpr uint32_t boxRow = 11;
constexpr uint32_t boxColumn = 18;

struct Rhythm {
    uint32_t loop;
    std::vector<uint32_t> steps;  // from 1
};

const std::vector<Rhythm> rhythms = {
    {4, {1}},          {4, {2}},          {4, {3}},    {4, {4}},          {4, {1, 3}},
    {4, {2, 4}},       {4, {1, 2, 3, 4}}, {8, {1, 5}}, {8, {3, 7}},       {8, {1, 4, 7}},
    {8, {2, 4, 6, 8}}, {8, {1, 2, 3, 4, 5, 6, 7, 8}},  {8, {1, 3, 4, 7}}, {16, {5, 13}},
    {16, {1, 7, 11}},
};

// The top-left cell's life over the longest loop, bit k for step k + 1, and
// the most cells alive on any of those steps.
struct Run {
    uint32_t lane = 0;
    uint32_t mostAlive = 0;
};

Run play(uint32_t pattern, uint32_t rows, uint32_t cols)
{
    Grid<int32_t> cells(rows, cols);
    for (uint32_t bit = 0; bit < boxWidth * boxHeight; ++bit)
        cells[boxRow + bit / boxWidth][boxColumn + bit % boxWidth] = (pattern >> bit) & 1;
    Run run;
    for (uint32_t step = 0; step < longestLoop; ++step) {
        if (cells[boxRow][boxColumn] == 1)
            run.lane |= 1u << step;
        const auto alive = static_cast<uint32_t>(std::count(cells.data.begin(), cells.data.end(), 1));
        run.mostAlive = std::max(run.mostAlive, alive);
        Life::nextGeneration(cells);
    }
    return run;
}

uint32_t laneOf(const Rhythm& rhythm)
{
    uint32_t lane = 0;
    for (uint32_t step : rhythm.steps)
        lane |= 1u << (step - 1);
    return lane;
}

// "steps-1-5-of-8", as the file is named.
std::string nameOf(const Rhythm& rhythm)
{
    std::string name = "steps";
    for (uint32_t step : rhythm.steps)
        name += "-" + std::to_string(step);
    return name + "-of-" + std::to_string(rhythm.loop);
}

// "steps 1, 4 and 7 of 8", as the file's title says it.
std::string titleOf(const Rhythm& rhythm)
{
    std::string title = rhythm.steps.size() == 1 ? "step " : "steps ";
    for (size_t i = 0; i < rhythm.steps.size(); ++i) {
        if (i > 0)
            title += i + 1 == rhythm.steps.size() ? " and " : ", ";
        title += std::to_string(rhythm.steps[i]);
    }
    return title + " of " + std::to_string(rhythm.loop);
}

// The pattern cut to the box its cells need from the top-left cell on.
std::string cellsText(uint32_t pattern, const Rhythm& rhythm)
{
    uint32_t width = 1;
    uint32_t height = 1;
    for (uint32_t bit = 0; bit < boxWidth * boxHeight; ++bit) {
        if ((pattern >> bit) & 1) {
            width = std::max(width, bit % boxWidth + 1);
            height = std::max(height, bit / boxWidth + 1);
        }
    }
    std::string text = "!Name: " + titleOf(rhythm) + "\n";
    text += "!Put a sound on the cursor's cell, stamp this there and set the loop\n";
    text += "!length to " + std::to_string(rhythm.loop) + ": the sound plays on " + titleOf(rhythm) + ".\n";
    text += "!Found by tools/find_rhythms.cpp.\n";
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column)
            text += (pattern >> (row * boxWidth + column)) & 1 ? 'O' : '.';
        text += '\n';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: find_rhythms FOLDER\n");
        return 2;
    }
    const StartValues start;
    std::vector<Run> runs(1u << (boxWidth * boxHeight));
    for (uint32_t pattern = 0; pattern < runs.size(); ++pattern)
        runs[pattern] = play(pattern, start.rows, start.cols);

    int missing = 0;
    for (const Rhythm& rhythm : rhythms) {
        const uint32_t mask = (1u << rhythm.loop) - 1;
        const uint32_t wanted = laneOf(rhythm);
        uint32_t best = 0;
        bool found = false;
        auto cost = [&](uint32_t pattern) {
            return std::make_pair(__builtin_popcount(pattern), runs[pattern].mostAlive);
        };
        for (uint32_t pattern = 1; pattern < runs.size(); ++pattern) {
            if ((runs[pattern].lane & mask) != wanted)
                continue;
            if (!found || cost(pattern) < cost(best))
                best = pattern;
            found = true;
        }
        if (!found) {
            std::printf("%s: none in a %u by %u box\n", nameOf(rhythm).c_str(), boxWidth, boxHeight);
            ++missing;
            continue;
        }
        const std::string path = std::string(argv[1]) + "/" + nameOf(rhythm) + ".cells";
        const std::string text = cellsText(best, rhythm);
        const Status written = AtomicFile::write(
            path, [&](std::FILE* file) { return std::fputs(text.c_str(), file) >= 0; });
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
        std::printf("%s: %d cells\n", path.c_str(), __builtin_popcount(best));
    }
    return missing == 0 ? 0 : 1;
}
