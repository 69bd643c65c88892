#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "EngineReplay.h"
#include "engine/Buttons.h"
#include "engine/Engine.h"

namespace {

using Cells = std::set<uint32_t>;  // row * 40 + column

class PlaybackTest : public testing::Test {
protected:
    Engine engine{StartValues(), shippedPalette()};
};

// Only a running grid advances, behind the menu too, and only once more than
// tempo milliseconds have passed; at most one generation per call, however
// late the call comes. The clock starts 100 ms before its 32-bit wrap, so the
// longer cases measure across it.
TEST_F(PlaybackTest, StepAdvancesOnlyOnceMoreThanTempoHasPassed)
{
    struct Case {
        int32_t mode;
        int32_t previousMode;
        int32_t tempo;
        uint32_t elapsed;
        bool advances;
    };
    const Case cases[] = {
        {Running, Stopped, 200, 199, false}, {Running, Stopped, 200, 200, false},
        {Running, Stopped, 200, 201, true},  {Running, Stopped, 200, 5000, true},
        {Running, Stopped, 0, 0, false},     {Running, Stopped, 0, 1, true},
        {Running, Stopped, -1, 0, true},     {Running, Stopped, -250, 0, true},
        {Menu, Running, 200, 201, true},     {Menu, Stopped, 200, 5000, false},
        {Stopped, Running, -1, 5000, false}, {Running, Menu, 200, 201, true},
    };
    const uint32_t start = UINT32_MAX - 99;
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << " over " << test.previousMode << ", tempo "
                                        << test.tempo << ", elapsed " << test.elapsed);
        Engine e(StartValues(), shippedPalette());
        e.setLoopMode(0);
        e.mode = test.mode;
        e.previousMode = test.previousMode;
        e.setTempo(test.tempo);
        e.startClock(start);
        const uint32_t now = start + test.elapsed;
        EXPECT_EQ(e.step(now), test.advances);
        EXPECT_EQ(e.generation, test.advances ? 1u : 0u);
        // The next interval is measured from this advance: what was late
        // is not made up.
        EXPECT_EQ(e.timer.startTicks, test.advances ? now : start);
    }
}

// Only cells of exactly 1 that carry a sound ask for it, row by row from the
// top left, whatever the sounds' numbers; each request names its cell.
TEST_F(PlaybackTest, EveryLivingCellWithASoundAsksInScanOrder)
{
    engine.sounds[0][5] = 1;  // dead cell
    engine.cells[0][9] = 1;   // living cell without a sound
    engine.cells[1][2] = 2;   // not exactly 1
    engine.sounds[1][2] = 1;
    std::vector<std::pair<SoundNumber, uint32_t>> expected;
    // Cells 0 to 7 take the palette in reverse, 8 to 11 repeat its first four.
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t row = i < 6 ? 2 : 7;
        const uint32_t column = i < 6 ? i : 22 + i;
        const SoundNumber number = static_cast<SoundNumber>(i < 8 ? 8 - i : i - 7);
        engine.cells[row][column] = 1;
        engine.sounds[row][column] = number;
        expected.emplace_back(number, row * 40 + column);
    }

    engine.playSounds();

    std::vector<std::pair<SoundNumber, uint32_t>> asked;
    for (const SoundRequest& request : engine.requests)
        asked.emplace_back(request.sound, request.cell);
    EXPECT_EQ(asked, expected);
}

// A blinker with sounds under both of its phases, loop length 3, at tempo
// 200 with a frame every millisecond: one generation's sounds every 201 ms,
// and the advance that restores the loop sounds the restored pattern.
TEST_F(PlaybackTest, EachAdvanceSoundsItsGenerationAndTheRestoreSoundsTheStartPattern)
{
    const Cells lying = {10 * 40 + 9, 10 * 40 + 10, 10 * 40 + 11};
    const Cells standing = {9 * 40 + 10, 10 * 40 + 10, 11 * 40 + 10};
    for (const Cells& phase : {lying, standing})
        for (uint32_t cell : phase)
            engine.sounds.data[cell] = 1;
    for (uint32_t cell : lying)
        engine.cells.data[cell] = 1;
    engine.setLoopLength(3);
    ASSERT_EQ(engine.press(ButtonStartStop), PressResult::NextEvent);

    EngineReplay replay(engine);
    ASSERT_TRUE(replay.runUntil(1300));

    // Generations 1 and 2, then the restore, twice.
    const std::vector<Cells> expected = {standing, lying, lying, standing, lying, lying};
    std::vector<uint32_t> times;
    std::vector<Cells> sounded;
    for (const EngineReplay::Played& played : replay.played) {
        if (times.empty() || times.back() != played.time) {
            times.push_back(played.time);
            sounded.emplace_back();
        }
        sounded.back().insert(played.request.cell);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{201, 402, 603, 804, 1005, 1206}));
    EXPECT_EQ(sounded, expected);
    EXPECT_EQ(engine.generation, 0u);
}

}  // namespace
