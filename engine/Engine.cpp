#include "engine/Engine.h"

#include <utility>

Engine::Engine(const StartValues& start, std::vector<SoundCell> palette)
    : patternNumber_(start.patternNumber),
      song_(start.rows, start.cols),
      startPattern_(start.rows, start.cols),
      previous_(start.rows, start.cols),
      palette_(std::move(palette)),
      selectedSound_(start.selectedSound)
{
    song_.table = palette_;
}

void Engine::setMode(int32_t m)
{
    setPreviousMode(mode_);
    mode_ = m;
}

// Behind the menu (and the preset lists in it) the mode that was left counts.
bool Engine::isRunning() const
{
    return mode_ == Running || (mode_ == Menu && previousMode_ == Running);
}

const SoundCell* Engine::sound(SoundNumber number) const
{
    return song_.sound(number);
}

void Engine::start()
{
    // A stop and a start within one frame still begin a new run.
    sampleClock_.stop();
    followSteps_ = 0;
    followBase_ = unanchored;
    clockStarted_ = false;
    // A run starts from the painted pattern, also when a step shows a later
    // generation.
    if (!stepped())
        startPattern_ = song_.cells;
    restorePattern();
    setGeneration(0);
    stepPending_ = false;
    history_.newPass();
    setMode(Running);
}

// Edits made while running are dropped with the generations; the sound
// layer is never saved, so sounds placed while running stay.
void Engine::stop()
{
    restorePattern();
    history_.newPass();
    setGeneration(0);
    setMode(Stopped);
}
