#include "engine/Engine.h"

#include <utility>

Engine::Engine(const StartValues& start, std::vector<SoundCell> palette)
    : patternNumber(start.patternNumber),
      rows(start.rows),
      cols(start.cols),
      loopMode(start.loopMode),
      loopLength(start.loopLength),
      tempo(start.tempo),
      selectedSound(start.selectedSound),
      cells(start.rows, start.cols),
      savedCells(start.rows, start.cols),
      sounds(start.rows, start.cols),
      palette(std::move(palette)),
      soundTable(this->palette)
{
}

void Engine::setMode(int32_t m)
{
    setPreviousMode(mode);
    mode = m;
}

// Behind the menu (and the preset lists in it) the mode that was left counts.
bool Engine::isRunning() const
{
    return mode == Running || (mode == Menu && previousMode == Running);
}

const SoundCell* Engine::sound(SoundNumber number) const
{
    return number == noSound || number > soundTable.size() ? nullptr : &soundTable[number - 1];
}
