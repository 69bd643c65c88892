#include <algorithm>

#include "engine/Engine.h"
#include "engine/song/Life.h"

namespace {

// Whether a cell sounds, given its value now and in the generation before.
bool triggers(int32_t now, int32_t before, Trigger trigger)
{
    return now == 1 && (trigger == Trigger::Alive || before != 1);
}

}  // namespace

// A step from the painted pattern keeps it as the start pattern, which the
// loop's end and stepping back bring back, as a run does.
void Engine::stepForward()
{
    if (isRunning())
        return;
    if (transport_.generation() == 0)
        song_.keepCellsAsPattern();
    advanceGeneration();
    transport_.setStepPending(true);
}

// Life cannot run backwards: the generation before is computed anew from
// the painted pattern. Back from the pattern goes to the loop's last
// generation; with the loop off there is nothing before it, and a very long
// loop's end is too far to compute in a frame.
void Engine::stepBack()
{
    if (isRunning())
        return;
    const SongSettings& settings = song_.settings();
    const bool loop = settings.loopMode != 0 && settings.loopLength > 1 && settings.loopLength <= longestWrapBack;
    const uint32_t generation = transport_.generation();
    if (generation == 0 && !loop)
        return;
    if (generation == 0)
        song_.keepCellsAsPattern();
    showGeneration(generation > 0 ? generation - 1 : settings.loopLength - 1);
    transport_.setStepPending(true);
}

void Engine::showGeneration(uint32_t n)
{
    song_.restorePattern();
    for (uint32_t k = 0; k < n; ++k)
        song_.nextGeneration();
    transport_.setGeneration(n);
}

void Engine::leaveStepped()
{
    if (!stepped())
        return;
    song_.restorePattern();
    transport_.setGeneration(0);
}

uint32_t Engine::laneLength() const
{
    if (song_.settings().loopMode == 0)
        return 16;
    return std::clamp<uint32_t>(song_.settings().loopLength, 1, 32);
}

// The run is played through on copies, a generation for every step: with
// the pattern first the pattern is step 1, otherwise the generation after
// it, and the loop's end brings the pattern back, every cell of it born.
std::vector<uint32_t> Engine::triggerLanes(uint32_t steps) const
{
    const Grid<int32_t>& pattern = paintedPattern();
    Grid<int32_t> cells = pattern;
    Grid<int32_t> before(cells.rows, cells.cols);
    std::vector<uint32_t> lanes(cells.data.size(), 0);
    uint32_t generation = 0;
    const bool loop = song_.settings().loopMode != 0;
    for (uint32_t step = 0; step < std::min<uint32_t>(steps, 32); ++step) {
        if (step > 0 || !transport_.patternFirst()) {
            generation += 1;
            if (loop && generation >= song_.settings().loopLength) {
                cells = pattern;
                std::fill(before.data.begin(), before.data.end(), 0);
                generation = 0;
            } else {
                Life::nextGeneration(cells, before);
            }
        }
        for (size_t i = 0; i < cells.data.size(); ++i)
            lanes[i] |= uint32_t{triggers(cells.data[i], before.data[i], song_.settings().trigger)} << step;
    }
    return lanes;
}

// At the loop's end the pattern comes back instead.
Grid<int32_t> Engine::upcomingGeneration() const
{
    if (song_.settings().loopMode != 0 && transport_.generation() + 1 >= song_.settings().loopLength)
        return paintedPattern();
    Grid<int32_t> next = song_.cells();
    Life::nextGeneration(next);
    return next;
}
