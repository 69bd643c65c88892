#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "engine/edit/ChangeList.h"
#include "engine/edit/UndoStep.h"

// The steps of the song that can be undone and redone, and the pen stroke
// being recorded. It starts empty and is never saved.
class History {
public:
    // How many steps undo reaches back; older steps are forgotten.
    static constexpr size_t depth = 100;

    // The grids a stroke changes.
    enum Layer { SongCells, RunningCells, Sounds };

    // Keeps step as the newest, unless it changes nothing; a kept step
    // drops the steps that were undone, which can no longer be redone.
    // Returns whether it was kept.
    bool push(UndoStep step);
    // Folds step into the newest step, as one edit made in several moves (a
    // held key): the newest keeps its table before and takes step's after,
    // and goes when the two are equal; the same for the settings. Only a
    // step of the newest's kind that changes the table alone, or the
    // settings alone, is folded, and only while the newest is not undone;
    // any other is pushed. Returns whether the history changed.
    bool fold(UndoStep step);

    // The step to take back, or null when there is none; it becomes the
    // first one redo makes again.
    const UndoStep* undo();
    // The step to make again, or null when there is none.
    const UndoStep* redo();

    size_t undoCount() const { return done; }
    size_t redoCount() const { return steps.size() - done; }

    // Records a change the pens make, as part of the open stroke.
    void noteStroke(Layer layer, uint32_t index, int32_t before, int32_t after);
    bool strokeOpen() const;
    // Keeps the open stroke as one step; nothing happens without one.
    void endStroke();

    // A new pass of the loop begins (a start, a stop, a loop restore): the
    // generation on the grid is no longer the one the steps kept so far
    // changed, so their running cells no longer apply.
    void newPass() { ++passes; }
    uint32_t pass() const { return passes; }

private:
    void share(std::shared_ptr<const SoundTable>& table) const;

    std::deque<UndoStep> steps;
    size_t done = 0;  // steps before this index can be undone, the rest redone
    // Each layer's cells the open stroke changed: their value before the
    // stroke and now.
    std::map<uint32_t, CellChange> stroke[3];
    uint32_t strokePass = 0;  // the pass the open stroke began in
    uint32_t passes = 0;
};
