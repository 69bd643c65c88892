// Finds the rhythm stamps of presets/rhythms/: small Life patterns whose
// top-left cell, the one a stamp puts under the cursor, is alive on chosen
// steps of a loop and dead on the others. The pattern itself is step 1 of
// the loop (loop.start = [pattern]); step k is its generation k - 1.
//
//   find_rhythms FOLDER   writes one ".cells" file a rhythm into FOLDER
//
// A stamp holds for its whole loop: steps-1-of-4 sounds once in a loop of
// 4 and would sound once in a loop of 16 too, so a figure for 16 steps is a
// stamp of its own (kick-1-5-9-13-of-16), searched over all 16.
//
// Every pattern of a 5 by 4 box is tried in the same order on the real grid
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
constexpr uint32_t longestLoop = 32;
// Where the box stands on the grid; the torus makes every place alike.
constexpr uint32_t boxRow = 11;
constexpr uint32_t boxColumn = 18;

struct Rhythm {
    const char* role;  // what the figure is for: the name's first word
    uint32_t loop;
    std::vector<uint32_t> steps;  // from 1
};

// The first ones are the shipped names that songs and habits know; the
// drum figures take a bar as 8 eighths or 16 sixteenths, and 32 steps as
// two bars of sixteenths.
const std::vector<Rhythm> rhythms = {
    {"steps", 4, {1}},
    {"steps", 4, {2}},
    {"steps", 4, {3}},
    {"steps", 4, {4}},
    {"steps", 4, {1, 3}},
    {"steps", 4, {2, 4}},
    {"steps", 4, {1, 2, 3, 4}},
    {"steps", 8, {1, 5}},
    {"steps", 8, {3, 7}},
    {"steps", 8, {1, 4, 7}},
    {"steps", 8, {2, 4, 6, 8}},
    {"steps", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"steps", 8, {1, 3, 4, 7}},
    {"steps", 16, {5, 13}},
    {"steps", 16, {1, 7, 11}},
    {"kick", 8, {1, 3, 5, 7}},
    {"clap", 8, {3, 7}},
    {"hat", 8, {2, 4, 6, 8}},
    {"hat", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"kick", 16, {1, 5, 9, 13}},
    {"clap", 16, {5, 13}},
    {"hat", 16, {3, 7, 11, 15}},
    {"hat", 16, {1, 3, 5, 7, 9, 11, 13, 15}},
    {"kick", 16, {1, 9}},
    {"kick", 32, {1, 5, 9, 13, 17, 21, 25, 29}},
    {"kick", 32, {1, 17}},
    {"clap", 32, {5, 13, 21, 29}},
    {"clap", 32, {9, 25}},
    {"hat", 32, {3, 7, 11, 15, 19, 23, 27, 31}},
    {"hat", 32, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31}},
};

// The top-left cell's life over the longest loop, bit k for step k + 1, and
// the most cells alive on any of the first 16 steps and of all of them: the
// shorter count keeps the stamps of up to 16 steps as they were found
// before the longer loops.
struct Run {
    uint64_t lane = 0;
    uint32_t mostAlive = 0;
    uint32_t mostAliveLong = 0;
};

Run play(uint32_t pattern, uint32_t rows, uint32_t cols)
{
    Grid<int32_t> cells(rows, cols);
    for (uint32_t bit = 0; bit < boxWidth * boxHeight; ++bit)
        cells[boxRow + bit / boxWidth][boxColumn + bit % boxWidth] = (pattern >> bit) & 1;
    Run run;
    for (uint32_t step = 0; step < longestLoop; ++step) {
        if (cells[boxRow][boxColumn] == 1)
            run.lane |= uint64_t{1} << step;
        const auto alive = static_cast<uint32_t>(std::count(cells.data.begin(), cells.data.end(), 1));
        if (step < 16)
            run.mostAlive = std::max(run.mostAlive, alive);
        run.mostAliveLong = std::max(run.mostAliveLong, alive);
        // An empty grid stays empty: the rest of the lane is silence.
        if (alive == 0)
            break;
        Life::nextGeneration(cells);
    }
    return run;
}

uint64_t laneOf(const Rhythm& rhythm)
{
    uint64_t lane = 0;
    for (uint32_t step : rhythm.steps)
        lane |= uint64_t{1} << (step - 1);
    return lane;
}

// "steps-1-5-of-8" or "kick-1-5-9-13-of-16", as the file is named.
std::string nameOf(const Rhythm& rhythm)
{
    std::string name = rhythm.role;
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

    for (const Rhythm& rhythm : rhythms) {
        const uint64_t mask = (uint64_t{1} << rhythm.loop) - 1;
        const uint64_t wanted = laneOf(rhythm);
        uint32_t best = 0;
        bool found = false;
        auto cost = [&](uint32_t pattern) {
            const Run& run = runs[pattern];
            return std::make_pair(__builtin_popcount(pattern), rhythm.loop <= 16 ? run.mostAlive : run.mostAliveLong);
        };
        for (uint32_t pattern = 1; pattern < runs.size(); ++pattern) {
            if ((runs[pattern].lane & mask) != wanted)
                continue;
            if (!found || cost(pattern) < cost(best))
                best = pattern;
            found = true;
        }
        if (!found) {
            // Some figures no small pattern plays: the list says so, and
            // the search goes on.
            std::printf("%s: none in a %u by %u box\n", nameOf(rhythm).c_str(), boxWidth, boxHeight);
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
    return 0;
}
