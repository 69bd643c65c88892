#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/edit/ChangeList.h"
#include "engine/song/SongSettings.h"
#include "engine/song/SoundCell.h"

// What the user did, as a note names it ("undo: clear cells").
enum class EditKind { PenStroke, ClearCells, ClearSounds, RandomizeCells, RandomizeSounds, LoadSong, StampPattern,
                      SoundSetting, KeepStep, SoundSample, TapTempo };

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
    case EditKind::SoundSetting: return "sound setting";
    case EditKind::KeepStep: return "keep step";
    case EditKind::SoundSample: return "sound sample";
    case EditKind::TapTempo: return "tap tempo";
    }
    return "";
}

using SoundTable = std::vector<SoundCell>;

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
    // Both null unless the step changed the table, which a song load and
    // a sound's mix or sample change; steps share equal tables (History::push).
    std::shared_ptr<const SoundTable> tableBefore;
    std::shared_ptr<const SoundTable> tableAfter;
    // Only a song load and a tap of the tempo change these; they stay
    // equal otherwise.
    SongSettings settingsBefore{};
    SongSettings settingsAfter{};
    // The pass of the loop the step was kept in (History::newPass): the
    // running cells it changed belong to that pass alone.
    uint32_t pass = 0;

    bool changesNothing() const
    {
        return songCells.empty() && runningCells.empty() && sounds.empty() && tableBefore == nullptr &&
               settingsBefore == settingsAfter;
    }
};
