#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

namespace {

// The cells that differ between before and after, and those that differ
// between alsoBefore and alsoAfter when they are given.
template <typename Value>
ChangeList differences(const std::vector<Value>& before, const std::vector<Value>& after,
                       const std::vector<int32_t>* alsoBefore = nullptr,
                       const std::vector<int32_t>* alsoAfter = nullptr)
{
    std::vector<CellChange> changes;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        const bool also = alsoBefore != nullptr && (*alsoBefore)[i] != (*alsoAfter)[i];
        if (before[i] != after[i] || also)
            changes.push_back(CellChange{static_cast<uint32_t>(i), before[i], after[i]});
    }
    return ChangeList(changes);
}

}  // namespace

void Engine::undo()
{
    history.endStroke();
    const UndoStep* step = history.undo();
    if (step == nullptr) {
        say("nothing to undo");
        return;
    }
    applyStep(*step, false);
    say(std::string("undo: ") + editName(step->kind));
}

void Engine::redo()
{
    history.endStroke();
    const UndoStep* step = history.redo();
    if (step == nullptr) {
        say("nothing to redo");
        return;
    }
    applyStep(*step, true);
    say(std::string("redo: ") + editName(step->kind));
}

// The pens write only outside the menu, so running there means Running. A
// stroke made while running changes the generation on the grid, which the
// next loop restore or a stop replaces; the song itself stays as it was.
void Engine::setCell(size_t cell, int32_t value)
{
    history.noteStroke(isRunning() ? History::RunningCells : History::SongCells, static_cast<uint32_t>(cell),
                       cells.data[cell], value);
    cells.data[cell] = value;
}

void Engine::setSound(size_t cell, SoundNumber value)
{
    history.noteStroke(History::Sounds, static_cast<uint32_t>(cell), sounds.data[cell], value);
    sounds.data[cell] = value;
}

// A stroke held through the edit ends before it, and the cells the pens
// change after it make a stroke of their own: undone in their order, the
// steps give back exactly the grids before each.
Engine::SongState Engine::beginEdit()
{
    history.endStroke();
    const bool running = isRunning();
    return SongState{running ? savedCells.data : cells.data, running ? cells.data : std::vector<int32_t>(),
                     sounds.data, soundTable, SongSettings{tempo, loopMode, loopLength}};
}

void Engine::keepEdit(EditKind kind, const SongState& before)
{
    const bool running = isRunning();
    UndoStep step;
    step.kind = kind;
    step.songCells = differences(before.songCells, running ? savedCells.data : cells.data);
    // The generation is kept wherever the start pattern changed too, so
    // that an undo before the next advance gives back exactly what played.
    if (running)
        step.runningCells = differences(before.runningCells, cells.data, &before.songCells, &savedCells.data);
    step.sounds = differences(before.sounds, sounds.data);
    if (before.table != soundTable) {
        step.tableBefore = std::make_shared<const SoundTable>(before.table);
        step.tableAfter = std::make_shared<const SoundTable>(soundTable);
    }
    step.settingsBefore = before.settings;
    step.settingsAfter = SongSettings{tempo, loopMode, loopLength};
    history.push(std::move(step));
}

// While running, a change of the start pattern reaches the generation on
// the grid too, as a stamp's does; where the step was made while running,
// the generation then gets its own values back on top. A setting is set
// only where the step changed it, so a tempo chosen after a song load
// survives the load's undo unless the load itself changed the tempo.
void Engine::applyStep(const UndoStep& step, bool forward)
{
    const auto value = [forward](const CellChange& change) { return forward ? change.after : change.before; };
    const bool running = isRunning();
    for (const CellChange& change : step.songCells.unpack()) {
        if (running)
            savedCells.data[change.index] = value(change);
        cells.data[change.index] = value(change);
    }
    if (running) {
        for (const CellChange& change : step.runningCells.unpack())
            cells.data[change.index] = value(change);
    }
    for (const CellChange& change : step.sounds.unpack())
        sounds.data[change.index] = static_cast<SoundNumber>(value(change));
    if (step.tableBefore != nullptr) {
        soundTable = forward ? *step.tableAfter : *step.tableBefore;
        ++soundTableChanges;
    }
    const SongSettings& before = step.settingsBefore;
    const SongSettings& after = step.settingsAfter;
    const SongSettings& wanted = forward ? after : before;
    if (before.tempo != after.tempo)
        setTempo(wanted.tempo);
    if (before.loopMode != after.loopMode)
        setLoopMode(wanted.loopMode);
    if (before.loopLength != after.loopLength)
        setLoopLength(wanted.loopLength);
}

void Engine::say(const std::string& text)
{
    note = text;
    ++noteCount;
}
