#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ChangeList.h"
#include "engine/SoundCell.h"

// What the user did, as a note names it ("undo: clear cells").
enum class EditKind { PenStroke, ClearCells, ClearSounds, RandomizeCells, RandomizeSounds, LoadSong, StampPattern };

inline const char* editName(EditKind kind)
{
    switch (kind) {
    case EditKind::PenStroke: return "pen stroke";
    case EditKind::ClearCells: return "clear cells";
    case EditKind::ClearSounds: return "clear sounds";
    case EditKind::RandomizeCells: return "random cells";
    case EditKind::RandomizeSounds: return "random sounds";
    case EditKind::LoadSong: return "load song";
    case EditKind::StampPattern: return "stamp pattern";
    }
    return "";
}

using SoundTable = std::vector<SoundCell>;

// The three settings a song brings.
struct SongSettings {
    int32_t tempo;
    uint8_t loopMode;
    uint32_t loopLength;
};

// One edit of the song, as undo takes it back and redo makes it again: only
// what it changed, each value before and after.
struct UndoStep {
    EditKind kind = EditKind::PenStroke;
    // The cells a save stores: the start pattern while running, otherwise
    // the cells themselves.
    ChangeList songCells;
    // The generation on the grid, where the edit was made while running:
    // the pens and "randomize cells" change it apart from the start pattern.
    ChangeList runningCells;
    ChangeList sounds;
    // Both null unless the step changed the table, which only a song load
    // does; steps share equal tables (History::push).
    std::shared_ptr<const SoundTable> tableBefore;
    std::shared_ptr<const SoundTable> tableAfter;
    // Only a song load changes these; they stay equal otherwise.
    SongSettings settingsBefore{};
    SongSettings settingsAfter{};

    bool changesNothing() const
    {
        return songCells.empty() && runningCells.empty() && sounds.empty() && tableBefore == nullptr &&
               settingsBefore.tempo == settingsAfter.tempo && settingsBefore.loopMode == settingsAfter.loopMode &&
               settingsBefore.loopLength == settingsAfter.loopLength;
    }
};
