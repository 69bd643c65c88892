#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"

// Composing ahead of the run: stepping while stopped, the birth trigger, the
// trigger lanes and recording strokes into the loop, on the engine alone.

namespace {

// What one step put on the grid and what it sounded, frames left out.
struct StepSeen {
    std::vector<int32_t> cells;
    std::vector<std::tuple<SoundNumber, uint32_t, float>> notes;

    bool operator==(const StepSeen& other) const { return cells == other.cells && notes == other.notes; }
};

StepSeen seen(const Engine& engine, const NoteRecorder& recorder)
{
    StepSeen step{engine.cells().data, {}};
    for (const NoteEvent& note : recorder.notes)
        step.notes.emplace_back(note.sound, note.cell, note.gain);
    return step;
}

class ForesightTest : public ::testing::Test {
protected:
    ForesightTest() { engine.reportTo(&status); }

    // A glider on kicks and snares, and a blinker on hats.
    void paintSong()
    {
        const uint32_t glider[][2] = {{1, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
        for (const auto& cell : glider) {
            engine.setCell(cell[0], cell[1], 1);
            engine.setSound(cell[0], cell[1], cell[1] == 3 ? 2 : 1);
            engine.setSound(cell[0] + 1, cell[1], 1);
        }
        for (uint32_t c = 20; c < 23; ++c) {
            engine.setCell(12, c, 1);
            engine.setSound(11, c, 3);
            engine.setSound(12, c, 3);
        }
    }

    // The steps a run plays, each as the clock hands it.
    std::vector<StepSeen> runSteps(uint32_t count)
    {
        std::vector<StepSeen> steps;
        engine.start();
        uint64_t horizon = 0;
        for (uint32_t k = 0; k < count; ++k) {
            NoteRecorder recorder;
            EXPECT_TRUE(engine.stepTo(horizon, recorder));
            steps.push_back(seen(engine, recorder));
            horizon = engine.nextDue();
        }
        engine.stop();
        return steps;
    }

    // One step button pressed while stopped, and what it shows and sounds.
    StepSeen stepOnce(int button)
    {
        EXPECT_EQ(engine.press(static_cast<Button>(button)), PressResult::EndInput);
        engine.release(static_cast<Button>(button));
        NoteRecorder recorder;
        EXPECT_TRUE(engine.stepTo(0, recorder));
        NoteRecorder none;
        EXPECT_FALSE(engine.stepTo(0, none)) << "a step sounds once";
        return seen(engine, recorder);
    }

    Engine engine{testStart(), shippedPalette()};
    StatusLine status;
};

// Forward from the painted pattern shows and sounds what a run plays, step
// for step and past the loop's end; back walks the same steps in reverse.
// Both orders of a run are covered: the pattern first and the pattern last.
TEST_F(ForesightTest, SteppingPlaysWhatTheRunPlays)
{
    for (const bool patternFirst : {true, false}) {
        SCOPED_TRACE(patternFirst ? "pattern first" : "pattern last");
        engine = Engine(testStart(), shippedPalette());
        engine.setPatternFirst(patternFirst);
        engine.setLoopLength(6);
        paintSong();
        const std::vector<int32_t> painted = engine.cells().data;
        const std::vector<StepSeen> run = runSteps(8);

        // A step first of all shows the pattern's first generation; with the
        // pattern first that is the run's second step.
        const size_t offset = patternFirst ? 1 : 0;
        std::vector<StepSeen> forward;
        for (size_t k = 0; k < 7; ++k)
            forward.push_back(stepOnce(ButtonStepForward));
        for (size_t k = 0; k < 7; ++k)
            EXPECT_EQ(forward[k], run[k + offset]) << "forward step " << k + 1;
        for (size_t k = 7; k-- > 1;)
            EXPECT_EQ(stepOnce(ButtonStepBack), forward[k - 1]) << "back to step " << k;
        EXPECT_EQ(engine.paintedPattern().data, painted);
        EXPECT_TRUE(engine.stepped());

        // A run starts from the painted pattern even from a later step.
        EXPECT_EQ(runSteps(3), std::vector<StepSeen>(run.begin(), run.begin() + 3));
        EXPECT_EQ(engine.cells().data, painted);
        EXPECT_FALSE(engine.stepped());
    }
}

TEST_F(ForesightTest, StepButtonsDoNothingWhileRunningAndBackStopsAtThePatternWithoutALoopToWrap)
{
    paintSong();
    const std::vector<int32_t> painted = engine.cells().data;
    // Nothing before the pattern: no loop, or a loop too long to compute
    // back to its end.
    NoteRecorder recorder;
    for (const uint32_t length : {8u, Engine::longestWrapBack + 1}) {
        engine.setLoopMode(length == 8 ? 0 : 1);
        engine.setLoopLength(length);
        EXPECT_EQ(engine.press(ButtonStepBack), PressResult::EndInput);
        EXPECT_FALSE(engine.stepTo(0, recorder));
        EXPECT_EQ(engine.cells().data, painted) << length;
    }

    engine.start();
    engine.stepTo(0, recorder);
    const std::vector<int32_t> running = engine.cells().data;
    for (int button : {ButtonStepForward, ButtonStepBack})
        EXPECT_EQ(engine.press(static_cast<Button>(button)), PressResult::NextEvent);
    EXPECT_EQ(engine.cells().data, running);
}

// A pen stroke while stepped edits the generation shown, which becomes the
// painted pattern; undo takes the stroke back, then the pattern painted
// before. A save while stepped stores the painted pattern.
TEST_F(ForesightTest, AnEditWhileSteppedKeepsTheShownGeneration)
{
    paintSong();
    const std::vector<int32_t> painted = engine.cells().data;
    stepOnce(ButtonStepForward);
    stepOnce(ButtonStepForward);
    EXPECT_EQ(engine.makeSong().cells.data, painted);
    const std::vector<int32_t> shown = engine.cells().data;
    engine.setCursor(20, 30);
    engine.press(ButtonCellPen);
    engine.release(ButtonCellPen);
    EXPECT_FALSE(engine.stepped());
    std::vector<int32_t> edited = shown;
    edited[20 * engine.cols() + 30] = 1;
    EXPECT_EQ(engine.paintedPattern().data, edited);

    engine.undo();
    EXPECT_EQ(engine.cells().data, shown);
    engine.undo();
    EXPECT_EQ(engine.cells().data, painted);
    EXPECT_EQ(status.text(), "undo: keep step");
}

// Under births the blinker's ends, born again at every step, sound each
// time; its centre lives on and sounds only as part of the pattern, which
// counts as born. Both voice models agree.
TEST_F(ForesightTest, ABirthBlinkerSoundsItsNewCellsAndNeverItsCentre)
{
    for (const VoiceModel model : {VoiceModel::Tracks, VoiceModel::Classic}) {
        SCOPED_TRACE(model == VoiceModel::Tracks ? "tracks" : "classic");
        engine = Engine(testStart(), shippedPalette());
        engine.setVoiceModel(model);
        engine.setPatternFirst(true);
        engine.setTrigger(Trigger::Birth);
        engine.setLoopMode(0);
        // The centre carries a snare, every other cell a blinker reaches a kick.
        for (uint32_t c = 9; c < 12; ++c)
            engine.setCell(10, c, 1);
        for (uint32_t r = 9; r < 12; ++r)
            for (uint32_t c = 9; c < 12; ++c)
                engine.setSound(r, c, r == 10 && c == 10 ? 2 : 1);
        const std::vector<StepSeen> steps = runSteps(6);
        const size_t centre = 10 * engine.cols() + 10;
        EXPECT_EQ(steps[0].notes.size(), model == VoiceModel::Tracks ? 2u : 3u);
        for (size_t k = 1; k < steps.size(); ++k) {
            size_t kicks = 0;
            for (const auto& [sound, cell, gain] : steps[k].notes) {
                EXPECT_NE(sound, 2) << "step " << k + 1;
                EXPECT_NE(cell, centre) << "step " << k + 1;
                kicks += sound == 1;
            }
            EXPECT_EQ(kicks, model == VoiceModel::Tracks ? 1u : 2u) << "step " << k + 1;
        }
    }
}

// The lanes play the run from the painted pattern: a blinker's end lives
// on every second step, its centre on all; under births the centre sounds
// on the first step only. With the loop off they cover 16 steps.
TEST_F(ForesightTest, TriggerLanesFollowTheRun)
{
    for (uint32_t c = 9; c < 12; ++c)
        engine.setCell(10, c, 1);
    const auto lane = [this](uint32_t row, uint32_t column) {
        const std::vector<uint32_t> lanes = engine.triggerLanes(engine.laneLength());
        std::string text;
        for (uint32_t step = 0; step < engine.laneLength(); ++step)
            text += (lanes[row * engine.cols() + column] >> step & 1) != 0 ? 'x' : '.';
        return text;
    };
    struct Case {
        bool patternFirst;
        Trigger trigger;
        uint32_t row;
        uint32_t column;
        const char* lane;
    };
    const Case cases[] = {
        {true, Trigger::Alive, 9, 10, ".x.x.x.x"},  {true, Trigger::Alive, 10, 10, "xxxxxxxx"},
        {true, Trigger::Alive, 10, 9, "x.x.x.x."},  {true, Trigger::Birth, 10, 10, "x......."},
        {true, Trigger::Birth, 9, 10, ".x.x.x.x"},  {false, Trigger::Alive, 9, 10, "x.x.x.x."},
        {false, Trigger::Birth, 10, 10, ".......x"}, {true, Trigger::Alive, 0, 0, "........"},
    };
    for (const Case& test : cases) {
        engine.setPatternFirst(test.patternFirst);
        engine.setTrigger(test.trigger);
        EXPECT_EQ(lane(test.row, test.column), test.lane)
            << test.row << "," << test.column << (test.patternFirst ? " pattern first" : " pattern last")
            << (test.trigger == Trigger::Birth ? " birth" : " alive");
    }
    engine.setLoopMode(0);
    engine.setTrigger(Trigger::Alive);
    EXPECT_EQ(lane(9, 10), ".x.x.x.x.x.x.x.x");
}

// Recording, a stroke made while running goes into the loop: the loop's end
// brings it back, and one undo takes the whole stroke away. Without
// recording the loop's end drops it, as before.
TEST_F(ForesightTest, ARecordedStrokeSurvivesTheLoopAndGoesWithOneUndo)
{
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        engine = Engine(testStart(), shippedPalette());
        engine.setPatternFirst(true);
        engine.setLoopLength(4);
        // A block, a still life, so that the stroke's cells stand out.
        engine.setCell(20, 20, 1);
        engine.setCell(20, 21, 1);
        engine.setCell(21, 20, 1);
        engine.setCell(21, 21, 1);
        if (recording) {
            EXPECT_EQ(engine.press(ButtonRecord), PressResult::NextEvent);
        }
        EXPECT_EQ(engine.recording(), recording);
        const std::vector<int32_t> painted = engine.cells().data;
        EngineReplay replay(engine, 10);
        replay.tap(ButtonStartStop);
        engine.setCursor(5, 5);
        // One stroke of three cells in a row: a blinker from now on.
        replay.replay({{replay.now + 10, ButtonCellPen, true},
                       {replay.now + 20, ButtonRight},
                       {replay.now + 30, ButtonRight},
                       {replay.now + 40, ButtonCellPen, false}});
        std::vector<int32_t> withStroke = painted;
        for (uint32_t c = 5; c < 8; ++c)
            withStroke[5 * engine.cols() + c] = 1;
        ASSERT_EQ(engine.transport().generation(), 0u) << "the stroke is made on the pattern's step";
        EXPECT_EQ(engine.cells().data, withStroke);
        // On to the loop's end: steps of 200 ms, a loop of four.
        const uint32_t loopEnd = replay.now + 1000;
        while (replay.now < loopEnd && engine.transport().generation() == 0)
            replay.runUntil(replay.now + 10);
        while (replay.now < loopEnd && engine.transport().generation() != 0)
            replay.runUntil(replay.now + 10);
        ASSERT_EQ(engine.transport().generation(), 0u);
        EXPECT_EQ(engine.cells().data, recording ? withStroke : painted);
        EXPECT_EQ(engine.history().undoCount(), 1u);
        engine.undo();
        EXPECT_EQ(engine.cells().data, painted);
        EXPECT_EQ(engine.startPattern().data, painted);
    }
}

}  // namespace
