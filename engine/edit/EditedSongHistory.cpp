#include "engine/edit/EditedSong.h"

#include <algorithm>
#include <memory>
#include <utility>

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

const UndoStep* EditedSong::undo(bool running)
{
    history_.endStroke();
    const UndoStep* step = history_.undo();
    if (step != nullptr)
        applyStep(*step, false, running);
    return step;
}

const UndoStep* EditedSong::redo(bool running)
{
    history_.endStroke();
    const UndoStep* step = history_.redo();
    if (step != nullptr)
        applyStep(*step, true, running);
    return step;
}

// What a step shows becomes the pattern: editing the generation in view is
// what the user sees doing. Kept as a step of its own, so that an undo
// brings the pattern painted before back.
void EditedSong::keepShownGeneration(EditContext& context)
{
    if (!context.stepped())
        return;
    history_.endStroke();
    UndoStep step;
    step.kind = EditKind::KeepStep;
    step.songCells = differences(startPattern_.data, song_.cells.data);
    step.settingsBefore = song_.settings;
    step.settingsAfter = song_.settings;
    step.pass = history_.pass();
    history_.push(std::move(step));
    context.generation = 0;
    context.keptStep = true;
}

// A stroke held through the edit ends before it, and the cells the pens
// change after it make a stroke of their own: undone in their order, the
// steps give back exactly the grids before each.
EditedSong::State EditedSong::beginEdit(bool running)
{
    history_.endStroke();
    return State{running ? startPattern_.data : song_.cells.data,
                 running ? song_.cells.data : std::vector<int32_t>(), song_.sounds.data, song_.table,
                 song_.settings};
}

void EditedSong::keepEdit(EditKind kind, const State& before, bool running, bool fold)
{
    UndoStep step;
    step.kind = kind;
    step.songCells = differences(before.songCells, running ? startPattern_.data : song_.cells.data);
    // The generation is kept wherever the start pattern changed too, so
    // that an undo before the next advance gives back exactly what played.
    if (running)
        step.runningCells =
            differences(before.runningCells, song_.cells.data, &before.songCells, &startPattern_.data);
    step.sounds = differences(before.sounds, song_.sounds.data);
    if (before.table != song_.table) {
        step.tableBefore = std::make_shared<const SoundTable>(before.table);
        step.tableAfter = std::make_shared<const SoundTable>(song_.table);
    }
    step.settingsBefore = before.settings;
    step.settingsAfter = song_.settings;
    step.pass = history_.pass();
    if (fold)
        history_.fold(std::move(step));
    else
        history_.push(std::move(step));
}

// While running, a change of the start pattern reaches the generation on
// the grid too, as a stamp's does; where the step was made in this pass of
// the loop, the generation then gets its own values back on top. A step of
// an earlier pass changed a generation that a restore or a stop has since
// replaced, so its running cells are left alone, as they are after a stop.
// A setting is set only where the step changed it, so a tempo chosen after
// a song load survives the load's undo unless the load itself changed the
// tempo.
void EditedSong::applyStep(const UndoStep& step, bool forward, bool running)
{
    const auto value = [forward](const CellChange& change) { return forward ? change.after : change.before; };
    for (const CellChange& change : step.songCells.unpack()) {
        if (running)
            startPattern_.data[change.index] = value(change);
        song_.cells.data[change.index] = value(change);
    }
    if (running && step.pass == history_.pass()) {
        for (const CellChange& change : step.runningCells.unpack())
            song_.cells.data[change.index] = value(change);
    }
    for (const CellChange& change : step.sounds.unpack())
        song_.sounds.data[change.index] = static_cast<SoundNumber>(value(change));
    if (step.tableBefore != nullptr) {
        song_.table = forward ? *step.tableAfter : *step.tableBefore;
        ++tableChanges_;
    }
    const SongSettings& before = step.settingsBefore;
    const SongSettings& after = step.settingsAfter;
    const SongSettings& wanted = forward ? after : before;
    SongSettings& settings = song_.settings;
    if (before.tempo != after.tempo)
        settings.tempo = wanted.tempo;
    if (before.bpm != after.bpm || before.stepsPerBeat != after.stepsPerBeat) {
        settings.stepsPerBeat = wanted.stepsPerBeat;
        settings.bpm = wanted.bpm;
        settings.tempo = wanted.tempo;
    }
    if (before.swing != after.swing)
        setSwing(wanted.swing);
    if (before.loopMode != after.loopMode)
        settings.loopMode = wanted.loopMode;
    if (before.loopLength != after.loopLength)
        settings.loopLength = wanted.loopLength;
    if (before.trigger != after.trigger)
        settings.trigger = wanted.trigger;
}
