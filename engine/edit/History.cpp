/*
 * Keeps edits as a row of steps with a cursor, done, that parts those to undo from those to redo.
 * Pen changes gather in a map for each layer until endStroke makes one step of them and pushes it.
 * undo and redo only move the cursor and hand out the step; applying it is left to the caller.
 */
#include "engine/edit/History.h"

#include <utility>
#include <vector>

namespace {

// The changes in order of index, leaving out cells the stroke changed back.
ChangeList changed(const std::map<uint32_t, CellChange>& cells)
{
    std::vector<CellChange> changes;
    for (const auto& [index, change] : cells)
        if (change.before != change.after)
            changes.push_back(change);
    return ChangeList(changes);
}

}  // namespace

bool History::push(UndoStep step)
{
    if (step.changesNothing())
        return false;
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end());
    // Shared before the step joins the row, so the search looks only at older steps.
    share(step.tableBefore);
    share(step.tableAfter);
    steps.push_back(std::move(step));
    if (steps.size() > depth)
        steps.pop_front();
    done = steps.size();
    return true;
}

bool History::fold(UndoStep step)
{
    const bool noCells = step.songCells.empty() && step.runningCells.empty() && step.sounds.empty();
    const bool tableOnly = noCells && step.settingsBefore == step.settingsAfter && step.tableAfter != nullptr;
    const bool settingsOnly = noCells && step.settingsBefore != step.settingsAfter && step.tableAfter == nullptr;
    // The last test makes sure the newest step is of the same sort, so a table fold finds a
    // tableBefore to compare with below.
    if (!(tableOnly || settingsOnly) || done == 0 || done != steps.size() || steps.back().kind != step.kind ||
        (steps.back().tableBefore == nullptr) != settingsOnly)
        return push(std::move(step));
    UndoStep& newest = steps.back();
    bool undoesItself = false;
    if (tableOnly) {
        newest.tableAfter = step.tableAfter;
        share(newest.tableAfter);
        // Compares the tables' contents, not the pointers: a level moved from 3 to 4 and back to 3
        // leaves no step.
        undoesItself = *newest.tableAfter == *newest.tableBefore;
    } else {
        newest.settingsAfter = step.settingsAfter;
        undoesItself = newest.settingsAfter == newest.settingsBefore;
    }
    if (undoesItself) {
        steps.pop_back();
        done = steps.size();
    }
    return true;
}

const UndoStep* History::undo()
{
    if (done == 0)
        return nullptr;
    // With done at 3 this returns steps[2] and leaves 2; redo then returns the same step. The
    // pointer holds only until a push or fold removes that step.
    return &steps[--done];
}

const UndoStep* History::redo()
{
    if (done == steps.size())
        return nullptr;
    return &steps[done++];
}

// Songs loaded back and forth bring the same few tables again and again:
// each is kept once, however many steps refer to it.
void History::share(std::shared_ptr<const SoundTable>& table) const
{
    if (table == nullptr)
        return;
    for (const UndoStep& step : steps) {
        for (const auto* kept : {&step.tableBefore, &step.tableAfter}) {
            if (*kept != nullptr && **kept == *table) {
                table = *kept;
                return;
            }
        }
    }
}

void History::noteStroke(Layer layer, uint32_t index, int32_t before, int32_t after)
{
    // An open stroke is one with an entry in some layer, so the pass must be noted before the
    // entry is added.
    if (!strokeOpen())
        strokePass = passes;
    // The first change of a cell holds its value from before the stroke.
    const auto [entry, added] = stroke[layer].try_emplace(index, CellChange{index, before, after});
    // A cell painted from 0 to 1 and erased again ends as 0 and 0, which changed leaves out.
    if (!added)
        entry->second.after = after;
}

bool History::strokeOpen() const
{
    return !stroke[SongCells].empty() || !stroke[RunningCells].empty() || !stroke[Sounds].empty();
}

void History::endStroke()
{
    if (!strokeOpen())
        return;
    UndoStep step;
    step.kind = EditKind::PenStroke;
    step.songCells = changed(stroke[SongCells]);
    step.runningCells = changed(stroke[RunningCells]);
    step.sounds = changed(stroke[Sounds]);
    step.pass = strokePass;
    for (auto& cells : stroke)
        cells.clear();
    // A stroke that changed every cell back is empty by now, and push drops it without touching
    // the steps to redo.
    push(std::move(step));
}
