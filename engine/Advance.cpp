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
    return true;
}

// Scan order decides who gets the mixer's voices when more cells trigger
// than there are voices: the top-left ones win.
void Engine::playSounds()
{
    for (uint32_t row = 0; row < rows; ++row)
        soundsOfRow(row, requests);
}

void Engine::soundsOfRow(uint32_t row, std::vector<SoundRequest>& out) const
{
    const uint32_t first = row * cols;
    const int32_t* cell = cells[row];
    const SoundNumber* sound = sounds[row];
    for (uint32_t c = 0; c < cols; ++c) {
        if (cell[c] == 1 && sound[c] != noSound)
            out.push_back(SoundRequest{sound[c], first + c});
    }
}

std::vector<SampleFrames> Engine::samplesDue(const std::vector<SampleFrames>& samples)
{
    playSounds();
    std::vector<SampleFrames> due;
    for (const SoundRequest& request : requests)
        if (request.sound < samples.size())
            due.push_back(samples[request.sound]);
    requests.clear();
    return due;
}

bool Engine::stepTo(uint64_t horizon)
{
    if (!isRunning()) {
        sampleClock.stop();
        return false;
    }
    if (!sampleClock.running || tempo < 1)
        sampleClock.start(horizon);
    else if (sampleClock.next(tempo) > horizon)
        return false;
    else
        sampleClock.advance(tempo);
    advanceGeneration();
    return true;
}
