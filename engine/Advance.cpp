#include "engine/Engine.h"
#include "engine/Life.h"

void Engine::nextGeneration()
{
    Life::nextGeneration(cells);
}

void Engine::advanceGeneration()
{
    generation += 1;
    if (loopMode != 0 && generation >= loopLength) {
        cells.data = savedCells.data;
        generation = 0;
    } else {
        nextGeneration();
    }
}

void Engine::startClock(uint32_t now)
{
    timer.start(now);
}

bool Engine::step(uint32_t now)
{
    if (!isRunning())
        return false;
    if (timer.ticks(now) <= tempo)
        return false;
    // Restarted before the work, and any overshoot is dropped: one advance
    // per call at most, and two advances are always more than tempo apart.
    timer.start(now);
    advanceGeneration();
    playSounds();
    return true;
}

// Scan order decides who gets the mixer's voices when more cells trigger
// than there are voices: the top-left ones win.
void Engine::playSounds()
{
    for (size_t i = 0; i < cells.data.size(); ++i) {
        if (cells.data[i] == 1 && sounds.data[i] != noSound)
            requests.push_back(SoundRequest{sounds.data[i], static_cast<uint32_t>(i)});
    }
}
