#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"

namespace {

using Cells = std::set<uint32_t>;  // row * 40 + column

// The classic voices' notes: one for every living cell on a sound.
class PlaybackTest : public testing::Test {
protected:
    PlaybackTest() { engine.setVoiceModel(VoiceModel::Classic); }

    Engine engine{testStart(), shippedPalette()};
    NoteRecorder ignored;
};

// Only cells of exactly 1 that carry a sound ask for it, row by row from the
// top left, whatever the sounds' numbers; each request names its cell.
TEST_F(PlaybackTest, EveryLivingCellWithASoundAsksInScanOrder)
{
    engine.setSound(0, 5, 1);  // dead cell
    engine.setCell(0, 9, 1);   // living cell without a sound
    engine.setCell(1, 2, 2);   // not exactly 1
    engine.setSound(1, 2, 1);
    std::vector<std::pair<SoundNumber, uint32_t>> expected;
    // Cells 0 to 7 take the palette in reverse, 8 to 11 repeat its first four.
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t row = i < 6 ? 2 : 7;
        const uint32_t column = i < 6 ? i : 22 + i;
        const SoundNumber number = static_cast<SoundNumber>(i < 8 ? 8 - i : i - 7);
        engine.setCell(row, column, 1);
        engine.setSound(row, column, number);
        expected.emplace_back(number, row * 40 + column);
    }

    NoteRecorder recorder;
    engine.sendNotes(777, recorder);

    std::vector<std::pair<SoundNumber, uint32_t>> asked;
    for (const NoteEvent& note : recorder.notes) {
        asked.emplace_back(note.sound, note.cell);
        EXPECT_EQ(note.frame, 777u);
    }
    EXPECT_EQ(asked, expected);
}

// A blinker with sounds under both of its phases, loop length 3, at tempo
// 200 with a frame every millisecond: the first generation's sounds at the
// first frame, then one generation's every 4,410 frames, and the advance
// that restores the loop sounds the restored pattern.
TEST_F(PlaybackTest, EachAdvanceSoundsItsGenerationAndTheRestoreSoundsTheStartPattern)
{
    const Cells lying = {10 * 40 + 9, 10 * 40 + 10, 10 * 40 + 11};
    const Cells standing = {9 * 40 + 10, 10 * 40 + 10, 11 * 40 + 10};
    for (const Cells& phase : {lying, standing})
        for (uint32_t cell : phase)
            engine.setSound(cell / engine.cols(), cell % engine.cols(), 1);
    for (uint32_t cell : lying)
        engine.setCell(cell / engine.cols(), cell % engine.cols(), 1);
    engine.setLoopLength(3);
    ASSERT_EQ(engine.press(ButtonStartStop), PressResult::NextEvent);

    EngineReplay replay(engine);
    ASSERT_TRUE(replay.runUntil(1200));

    // Generations 1 and 2, then the restore, twice.
    const std::vector<Cells> expected = {standing, lying, lying, standing, lying, lying};
    std::vector<uint64_t> frames;
    std::vector<Cells> sounded;
    for (const NoteEvent& note : replay.recorder.notes) {
        if (frames.empty() || frames.back() != note.frame) {
            frames.push_back(note.frame);
            sounded.emplace_back();
        }
        sounded.back().insert(note.cell);
    }
    const uint64_t first = 22;  // the first frame, 1 ms in
    EXPECT_EQ(frames, (std::vector<uint64_t>{first, first + 4410, first + 2 * 4410, first + 3 * 4410,
                                             first + 4 * 4410, first + 5 * 4410}));
    EXPECT_EQ(sounded, expected);
    EXPECT_EQ(engine.transport().generation(), 0u);
}

// The sample clock: a run's first generation comes at once, at the horizon
// of that call; each later one when its frame is at or before the horizon,
// one per call, so a late caller catches up generation by generation with
// every frame exact. A stop ends the run, and the next start anchors anew.
TEST_F(PlaybackTest, StepToAdvancesWhenTheNextGenerationIsWithinTheHorizon)
{
    engine.setLoopMode(0);
    EXPECT_FALSE(engine.stepTo(5000, ignored));  // stopped
    ASSERT_EQ(engine.press(ButtonStartStop), PressResult::NextEvent);

    struct Call {
        uint64_t horizon;
        bool advances;
        uint64_t frame;  // of the last generation after the call
    };
    const Call calls[] = {
        {1024, true, 1024},        {1024 + 4409, false, 1024}, {1024 + 4410, true, 1024 + 4410},
        {1024 + 4410, false, 1024 + 4410},
        // Three generations late: each call takes the next one.
        {30000, true, 1024 + 2 * 4410}, {30000, true, 1024 + 3 * 4410}, {30000, true, 1024 + 4 * 4410},
        {30000, true, 1024 + 5 * 4410}, {30000, true, 1024 + 6 * 4410}, {30000, false, 1024 + 6 * 4410},
    };
    uint32_t generation = 0;
    for (const Call& call : calls) {
        SCOPED_TRACE(testing::Message() << "horizon " << call.horizon);
        EXPECT_EQ(engine.stepTo(call.horizon, ignored), call.advances);
        generation += call.advances ? 1 : 0;
        EXPECT_EQ(engine.transport().generation(), generation);
        EXPECT_EQ(engine.transport().sampleClock().last(), call.frame);
    }

    // A tempo change counts from the last generation.
    engine.setTempo(100);
    EXPECT_FALSE(engine.stepTo(1024 + 6 * 4410 + 2204, ignored));
    EXPECT_TRUE(engine.stepTo(1024 + 6 * 4410 + 2205, ignored));

    // Behind the menu the run goes on; stopped it ends.
    setMode(engine, Menu);
    EXPECT_TRUE(engine.stepTo(1024 + 6 * 4410 + 2 * 2205, ignored));
    setMode(engine, Running);
    ASSERT_EQ(engine.press(ButtonStartStop), PressResult::EndInput);
    EXPECT_FALSE(engine.stepTo(90000, ignored));
    ASSERT_EQ(engine.press(ButtonStartStop), PressResult::NextEvent);
    EXPECT_TRUE(engine.stepTo(100000, ignored));
    EXPECT_EQ(engine.transport().sampleClock().last(), 100000u);
    EXPECT_FALSE(engine.stepTo(100000 + 2204, ignored));
}

// Below tempo 1 every call advances, each generation at its call's
// horizon; a tempo of 1 or more afterwards counts from the last of them.
TEST_F(PlaybackTest, StepToBelowTempoOneAdvancesAtEveryCall)
{
    engine.setLoopMode(0);
    engine.setTempo(0);
    ASSERT_EQ(engine.press(ButtonStartStop), PressResult::NextEvent);
    for (uint64_t horizon : {1000, 1000, 1001, 5000}) {
        EXPECT_TRUE(engine.stepTo(horizon, ignored));
        EXPECT_EQ(engine.transport().sampleClock().last(), horizon);
    }
    EXPECT_EQ(engine.transport().generation(), 4u);
    engine.setTempo(200);
    EXPECT_FALSE(engine.stepTo(5000 + 4409, ignored));
    EXPECT_TRUE(engine.stepTo(5000 + 4410, ignored));
}

}  // namespace
