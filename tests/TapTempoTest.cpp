#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"

namespace {

Engine makeEngine()
{
    return Engine(testStart(), shippedPalette());
}

}  // namespace

// The tempo comes from the average gap of the last four taps, in frames of
// the stream (22050 a second), once two have come; a tap more than the
// slowest tempo's beat (3 s) after the one before, or before it, starts a
// new run, which is a new step of the history.
TEST(TapTempo, SetsTheTempoFromTheLastFourTaps)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> taps;
        int32_t bpm;  // tenths; 0 for the tempo left as it was
        size_t steps;
    };
    const Case cases[] = {
        {"one tap", {1000}, 0, 0},
        {"two taps half a second apart", {0, 11025}, 1200, 1},
        {"the last four of five", {0, 11025, 22050, 33075, 42000}, 1281, 1},
        {"the slowest beat still counts", {0, 66150}, 200, 1},
        {"a frame later starts over", {0, 66151}, 0, 0},
        {"a new run after a pause", {0, 11025, 77176, 87176}, 1323, 2},
        {"a clock gone back starts over", {50000, 61025, 1000, 11000}, 1323, 2},
        {"too fast stops at the top", {0, 1000}, 3000, 1},
        {"a tap at the same frame is not counted", {0, 9000, 9000, 19000}, 1393, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Engine engine = makeEngine();
        StatusLine status;
        engine.reportTo(&status);
        const int32_t before = engine.bpm();
        for (uint64_t frame : test.taps)
            EXPECT_EQ(engine.press(ButtonTapTempo, frame), PressResult::NextEvent);
        EXPECT_EQ(engine.bpm(), test.bpm == 0 ? before : test.bpm);
        EXPECT_EQ(engine.history().undoCount(), test.steps);
        if (test.bpm != 0) {
            EXPECT_EQ(engine.settings().bpm, test.bpm) << "the song keeps it as its bpm";
            EXPECT_EQ(status.text(), "tempo: " + std::to_string(test.bpm / 10) + "." +
                                         std::to_string(test.bpm % 10) + " bpm");
        } else {
            EXPECT_EQ(status.text(), "tap: once more for the tempo");
        }
    }
}

// A run of taps is one step: undo goes back to the tempo before the first
// tap, redo to the last tap's.
TEST(TapTempo, ARunOfTapsIsOneUndoStep)
{
    Engine engine = makeEngine();
    StatusLine status;
    engine.reportTo(&status);
    const int32_t before = engine.bpm();
    for (uint64_t frame : {0, 10000, 20000, 30000, 40000, 50500})
        engine.press(ButtonTapTempo, frame);
    const int32_t tapped = engine.bpm();
    ASSERT_NE(tapped, before);
    ASSERT_EQ(engine.history().undoCount(), 1u);
    engine.press(ButtonUndo);
    EXPECT_EQ(status.text(), "undo: tap tempo");
    EXPECT_EQ(engine.bpm(), before);
    engine.press(ButtonRedo);
    EXPECT_EQ(engine.bpm(), tapped);
}

// On the handheld 10 and 11 pressed together tap, in either order and on
// the menu too: the second pressed while the first is held. The selection
// the first one moved goes back; pressed alone, each still moves it.
TEST(TapTempo, BothShoulderButtonsTogetherTap)
{
    for (const bool inMenu : {false, true}) {
        SCOPED_TRACE(inMenu ? "in the menu" : "over the grid");
        Engine engine = makeEngine();
        engine.setSelectedSound(3);
        if (inMenu)
            engine.setView(View::Menu);
        EngineReplay replay(engine);
        // Taps at 200, 700 and 1200 ms: frames 4410, 15435 and 26460, half a
        // second apart.
        ASSERT_TRUE(replay.replay({{100, ButtonNextSound},
                                   {200, ButtonPreviousSound},
                                   {210, ButtonPreviousSound, false},
                                   {700, ButtonPreviousSound},
                                   {710, ButtonPreviousSound, false},
                                   {800, ButtonNextSound, false},
                                   {1100, ButtonPreviousSound},
                                   {1200, ButtonNextSound},
                                   {1300, ButtonNextSound, false},
                                   {1300, ButtonPreviousSound, false}}));
        EXPECT_EQ(engine.bpm(), 1200);
        EXPECT_EQ(engine.selectedSound(), 3u);
        EXPECT_EQ(engine.history().undoCount(), 1u) << "one run";
        if (inMenu)
            continue;
        replay.tap(ButtonPreviousSound);
        EXPECT_EQ(engine.selectedSound(), 2u);
    }
}
