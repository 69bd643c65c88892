#include "sequencer/Sequencer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t lastMenuItem = 9;

enum MenuEntry {
    ClearCells = 0,
    ClearSounds = 1,
    LoopModeEntry = 2,
    LoopLengthEntry = 3,
    TempoEntry = 4,
    RandomizeCells = 5,
    RandomizeSounds = 6,
    LoadPreset = 7,
    SavePreset = 8,
    ExitProgram = 9,
};

}  // namespace

void Sequencer::clearCells()
{
    // The saved grid goes too, so neither a loop restore nor a stop brings
    // the old pattern back.
    std::fill(cells.data.begin(), cells.data.end(), 0);
    std::fill(savedCells.data.begin(), savedCells.data.end(), 0);
}

void Sequencer::clearSounds()
{
    for (SoundCell& sound : sounds.data)
        sound.active = 0;
}

// rand() is never seeded, so every run of the program gives the same layouts.
void Sequencer::randomizeCells()
{
    for (int32_t& cell : cells.data)
        cell = std::rand() % 2;
}

void Sequencer::randomizeSounds()
{
    clearSounds();
    for (SoundCell& sound : sounds.data) {
        // Both numbers are drawn for every cell, placed or not: the layouts
        // that follow from the unseeded start depend on exactly this order.
        const int a = std::rand();
        const int b = std::rand();
        if (a % 7 == 0) {
            sound = palette[static_cast<size_t>(b) % palette.size()];
            sound.active = 1;
        }
    }
}

void Sequencer::menuUp()
{
    setMenuItem(menuItem > 0 ? menuItem - 1 : lastMenuItem);
}

void Sequencer::menuDown()
{
    setMenuItem(menuItem > lastMenuItem - 1 ? 0 : menuItem + 1);
}

int Sequencer::activateMenuItem()
{
    switch (menuItem) {
    case ClearCells:
        clearCells();
        break;
    case ClearSounds:
        clearSounds();
        break;
    case LoopModeEntry:
        setLoopMode(loopMode != 0 ? 0 : 1);
        break;
    case RandomizeCells:
        randomizeCells();
        break;
    case RandomizeSounds:
        randomizeSounds();
        break;
    case LoadPreset:
        chooser.open(PresetChooser::Load);
        break;
    case SavePreset:
        chooser.open(PresetChooser::Save);
        break;
    case ExitProgram:
        return 1;
    default:
        // The settings change with increase and decrease.
        break;
    }
    return 0;
}

// Neither setting is bounded: the loop length wraps as an unsigned number
// and the tempo may reach zero or below. The tempo is stepped in unsigned
// arithmetic so that it wraps at its ends too instead of overflowing.
void Sequencer::increaseSetting()
{
    if (menuItem == LoopLengthEntry)
        setLoopLength(loopLength + 1);
    else if (menuItem == TempoEntry)
        setTempo(static_cast<int32_t>(static_cast<uint32_t>(tempo) + 1));
}

void Sequencer::decreaseSetting()
{
    if (menuItem == LoopLengthEntry)
        setLoopLength(loopLength - 1);
    else if (menuItem == TempoEntry)
        setTempo(static_cast<int32_t>(static_cast<uint32_t>(tempo) - 1));
}

std::string Sequencer::menuLabel(int item) const
{
    char text[32];
    switch (item) {
    case ClearCells:
        return "clear cells";
    case ClearSounds:
        return "clear sounds";
    case LoopModeEntry:
        return loopMode != 0 ? "loop mode: on" : "loop mode: off";
    case LoopLengthEntry:
        std::snprintf(text, sizeof text, "loop length: %02u", static_cast<unsigned>(loopLength));
        return text;
    case TempoEntry:
        std::snprintf(text, sizeof text, "tempo: %02d", static_cast<int>(tempo));
        return text;
    case RandomizeCells:
        return "randomize cells";
    case RandomizeSounds:
        return "randomize sounds";
    case LoadPreset:
        return "load preset ...";
    case SavePreset:
        return "save preset ...";
    case ExitProgram:
        return "exit program!";
    default:
        return std::string();
    }
}
