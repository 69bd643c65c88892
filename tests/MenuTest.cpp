/*
 * Checks the engine's menu: moving the highlight, what each action on an entry changes, the
 * labels, the pattern entry and the random sounds, mostly from tables of cases. The central test
 * copies a known state with snapshot(), applies the listed change to the copy, runs the real
 * action through perform() and compares a second snapshot field by field, so an unlisted side
 * effect fails just like a missing change. Cases in one test share the fixture's engine, except in
 * the pattern test, so whatever a case leaves behind reaches the next unless it is set again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EngineReplay.h"
#include "engine/Engine.h"

namespace {

enum Action { Activate, Increase, Decrease };

// Menu index of the pattern entry. The general test skips its Increase and Decrease by this
// number, so it must follow if entries are inserted before it.
constexpr int patternRow = 11;

// Everything a menu entry may change.
struct MenuState {
    std::vector<int32_t> cells;
    std::vector<int32_t> savedCells;
    std::vector<SoundNumber> sounds;
    uint8_t loopMode;
    uint32_t loopLength;
    // Milliseconds per step, rounded from bpm once that is in use: 760 at 4 steps per beat gives
    // 600000 / (760 * 4) = 197.4, stored as 197.
    int32_t tempo;
    // Tenths of a beat per minute, so 750 is 75.0. It is 0 while a song still gives its speed in
    // milliseconds through tempo alone.
    int32_t bpm;
    int32_t stepsPerBeat;
    int32_t swing;
    Trigger trigger;
    bool recording;
    bool link;
};

class MenuTest : public testing::Test {
protected:
    // Distinct cells, saved cells and sounds, and the default settings.
    void arrange()
    {
        Engine& e = engine;
        // The random entries fill whole layers, so every cell has to be reset here, not just the
        // few set below.
        for (uint32_t r = 0; r < e.rows(); ++r) {
            for (uint32_t c = 0; c < e.cols(); ++c) {
                e.setCell(r, c, 0);
                e.setStartCell(r, c, 0);
                e.setSound(r, c, noSound);
            }
        }
        // Each layer holds something, and the live and saved cells differ in place. A clear that
        // misses a layer, or a mix-up of the two, therefore shows up in the comparison.
        e.setCell(3, 4, 1);
        e.setCell(20, 30, 1);
        e.setStartCell(5, 5, 1);
        e.setSound(1, 1, 3);
        e.setSound(2, 2, 4);
        e.setLoopMode(1);
        e.setLoopLength(8);
        e.setStepsPerBeat(4);
        // With bpm at 0 the song runs on its 200 ms steps. The expected tempo changes start from
        // there: 60000 / (200 * 4) = 75.0 beats a minute.
        e.setBpm(0);
        e.setTempo(200);
        e.setSwing(50);
        // The two-valued settings start on the side from which the expectations flip them: alive
        // to birth, off to on.
        e.setTrigger(Trigger::Alive);
        e.setRecording(false);
        e.setLink(false);
    }

    MenuState snapshot() const
    {
        const Engine& e = engine;
        // The values are matched to MenuState's fields by position. Swapping two of the same type,
        // such as tempo and bpm, would still compile, so the order here and in the struct must
        // change together.
        return {e.cells().data, e.startPattern().data, e.sounds().data, e.loopMode(), e.loopLength(), e.tempo(),
                e.settings().bpm, e.stepsPerBeat(), e.swing(), e.trigger(), e.recording(), e.link()};
    }

    PressResult perform(Action action)
    {
        switch (action) {
        case Activate: return engine.activateMenuItem();
        case Increase: engine.increaseSetting(); break;
        case Decrease: engine.decreaseSetting(); break;
        }
        // The setting actions give no answer of their own here. EndInput stands in for it, so
        // callers can compare one result after any action.
        return PressResult::EndInput;
    }

    // Where two layers first differ, for a readable failure.
    template <typename T>
    static void expectSameLayer(const char* name, const std::vector<T>& actual, const std::vector<T>& expected)
    {
        // The three-iterator std::mismatch below reads as many expected elements as there are
        // actual ones, so the sizes must agree first. A failed ASSERT leaves only this helper; the
        // calling test goes on to its other checks.
        ASSERT_EQ(actual.size(), expected.size()) << name;
        const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin());
        if (a != actual.end())
            ADD_FAILURE() << name << " first differ at cell " << (a - actual.begin()) << ": " << *a
                          << " instead of " << *e;
    }

    // gtest builds a new fixture, and with it a new engine, for each test, but not for each case
    // inside one.
    Engine engine{testStart(), shippedPalette()};
};

TEST_F(MenuTest, HighlightWrapsAtBothEnds)
{
    struct Case {
        int32_t from;
        bool up;
        int32_t to;
    };
    const Case cases[] = {{0, true, 16}, {16, false, 0}, {5, true, 4}, {5, false, 6}, {15, false, 16}, {1, true, 0}};
    // The wrap cases and the loops over entries 0 to 16 in the other tests rest on this count. A
    // new entry also shifts the indices in their tables.
    ASSERT_EQ(Engine::menuEntryCount(), 17);
    for (const Case& test : cases) {
        engine.setMenuItem(test.from);
        if (test.up)
            engine.menuUp();
        else
            engine.menuDown();
        EXPECT_EQ(engine.menu().item(), test.to) << test.from << (test.up ? " up" : " down");
    }
}

// Every entry under every action, from the same starting state. Anything not
// listed must change nothing; activating answers EndInput unless listed. The
// random entries must draw rand() in their exact order, so that a layout
// matches across runs; srand(1) is the default seed, which makes the
// expectation independent of earlier rand() use in this process.
TEST_F(MenuTest, EachEntryDoesExactlyItsJob)
{
    // Keyed by entry and action; each function edits a copy of the state taken before the action.
    // A missing key is an expectation too: entry 6 has no Decrease because swing already stands at
    // its lowest value, 50.
    const std::map<std::pair<int, Action>, std::function<void(MenuState&)>> changes = {
        {{0, Activate},
         [](MenuState& m) {
             std::fill(m.cells.begin(), m.cells.end(), 0);
             std::fill(m.savedCells.begin(), m.savedCells.end(), 0);
         }},
        {{1, Activate}, [](MenuState& m) { std::fill(m.sounds.begin(), m.sounds.end(), noSound); }},
        {{2, Activate}, [](MenuState& m) { m.loopMode = 0; }},
        {{3, Increase}, [](MenuState& m) { m.loopLength = 9; }},
        {{3, Decrease}, [](MenuState& m) { m.loopLength = 7; }},
        // The first change of an old song's tempo puts it on the beat clock.
        {{4, Increase}, [](MenuState& m) { m.bpm = 760, m.tempo = 197; }},
        {{4, Decrease}, [](MenuState& m) { m.bpm = 740, m.tempo = 203; }},
        {{5, Increase}, [](MenuState& m) { m.stepsPerBeat = 5, m.bpm = 750, m.tempo = 160; }},
        {{5, Decrease}, [](MenuState& m) { m.stepsPerBeat = 3, m.bpm = 750, m.tempo = 267; }},
        {{6, Increase}, [](MenuState& m) { m.swing = 51; }},
        {{7, Activate},
         [](MenuState& m) {
             // One draw per cell, in the order the cells are stored. The saved cells stay as they
             // were.
             for (int32_t& cell : m.cells)
                 cell = std::rand() % 2;
         }},
        {{8, Activate},
         [](MenuState& m) {
             for (SoundNumber& sound : m.sounds) {
                 sound = noSound;
                 // Both numbers are drawn for every cell, even when no sound is placed, and in
                 // separate statements so that their order is fixed. Drawing b only when needed
                 // would shift all later cells. For example, a = 14 and b = 10 place sound 10 % 8
                 // + 1 = 3.
                 const int a = std::rand();
                 const int b = std::rand();
                 if (a % 7 == 0)
                     sound = static_cast<SoundNumber>(b % 8 + 1);
             }
         }},
        // The two-valued entries switch on every action.
        {{9, Activate}, [](MenuState& m) { m.trigger = Trigger::Birth; }},
        {{9, Increase}, [](MenuState& m) { m.trigger = Trigger::Birth; }},
        {{9, Decrease}, [](MenuState& m) { m.trigger = Trigger::Birth; }},
        {{10, Activate}, [](MenuState& m) { m.recording = true; }},
        {{10, Increase}, [](MenuState& m) { m.recording = true; }},
        {{10, Decrease}, [](MenuState& m) { m.recording = true; }},
        {{12, Activate}, [](MenuState& m) { m.link = true; }},
        {{12, Increase}, [](MenuState& m) { m.link = true; }},
        {{12, Decrease}, [](MenuState& m) { m.link = true; }},
    };
    // Only Activate can give these answers. The entries listed here leave the snapshot unchanged.
    const std::map<int, PressResult> answers = {
        {13, PressResult::OpenSoundPage}, {14, PressResult::OpenLoadList}, {15, PressResult::OpenSaveList},
        {16, PressResult::Quit}};
    for (int item = 0; item <= 16; ++item) {
        for (Action action : {Activate, Increase, Decrease}) {
            // Walking the patterns shows another grid; it has a test of its own.
            if (item == patternRow && action != Activate)
                continue;
            SCOPED_TRACE(testing::Message() << "entry " << item << ", action " << action);
            arrange();
            engine.setMenuItem(item);
            // Taken before the action, so it holds the starting state until the listed change is
            // applied to it.
            MenuState expected = snapshot();
            std::srand(1);
            if (auto change = changes.find({item, action}); change != changes.end())
                change->second(expected);
            // The expected change may have used up random numbers, so the sequence is restarted
            // for the engine to draw the same ones.
            std::srand(1);

            const auto answer = answers.find(item);
            const PressResult expectedAnswer =
                action == Activate && answer != answers.end() ? answer->second : PressResult::EndInput;
            EXPECT_EQ(perform(action), expectedAnswer);

            const MenuState actual = snapshot();
            expectSameLayer("cells", actual.cells, expected.cells);
            expectSameLayer("saved cells", actual.savedCells, expected.savedCells);
            expectSameLayer("sounds", actual.sounds, expected.sounds);
            EXPECT_EQ(actual.loopMode, expected.loopMode);
            EXPECT_EQ(actual.loopLength, expected.loopLength);
            EXPECT_EQ(actual.tempo, expected.tempo);
            EXPECT_EQ(actual.bpm, expected.bpm);
            EXPECT_EQ(actual.stepsPerBeat, expected.stepsPerBeat);
            EXPECT_EQ(actual.swing, expected.swing);
            EXPECT_EQ(actual.trigger, expected.trigger);
            EXPECT_EQ(actual.recording, expected.recording);
            EXPECT_EQ(actual.link, expected.link);
            // No action may move the highlight, whichever entry it works on.
            EXPECT_EQ(engine.menu().item(), item);
        }
    }
}

TEST_F(MenuTest, LabelsShowTheCurrentSettings)
{
    // Indexed by entry and read before any setter runs, so these are the settings that testStart()
    // brings.
    const std::vector<std::string> defaults = {
        "clear cells",     "clear sounds",     "loop mode: on",   "loop length: 08", "tempo: 75.0 bpm",
        "steps per beat: 4", "swing: 50%",     "randomize cells", "randomize sounds", "trigger: alive",
        "record: off",     "pattern: 1",       "link: off",       "sounds ...",      "load preset ...",
        "save preset ...", "exit program!",
    };
    for (int item = 0; item <= 16; ++item)
        EXPECT_EQ(engine.menuLabel(item), defaults[item]) << "entry " << item;

    // The loop length stops at 1 and at the longest loop, a song's 0 going
    // up to 1 with either button. The tempo stays within 20.0 to 300.0 beats a minute, however
    // far below 1 an old song's milliseconds went.
    struct Case {
        // Entry to act on and to read the label from. The next two fields are set beforehand, then
        // the actions run in order; with no actions the row checks the formatting alone, as with
        // 123, which needs no leading zero.
        int item;
        uint32_t loopLength;
        int32_t tempo;
        std::vector<Action> actions;
        std::string label;
    };
    // The limits guard against unsigned wrap: UINT32_MAX + 1 would be 0, and 0 - 1 the longest
    // loop. For tempo, 3000 ms is 60000 / (3000 * 4) = 5 beats a minute and is held at 20.0, while
    // 0 ms counts as 300.0, so one step down gives 299.0.
    const Case cases[] = {
        {3, 8, 200, {Increase}, "loop length: 09"},
        {3, 1, 200, {Decrease, Decrease}, "loop length: 01"},
        {3, 0, 200, {Decrease}, "loop length: 01"},
        {3, UINT32_MAX, 200, {Increase}, "loop length: 4294967295"},
        {3, UINT32_MAX - 1, 200, {Increase, Increase}, "loop length: 4294967295"},
        {3, 123, 200, {}, "loop length: 123"},
        {4, 8, 200, {Decrease}, "tempo: 74.0 bpm"},
        {4, 8, 137, {}, "tempo: 109.5 bpm"},
        {4, 8, 5, {}, "tempo: 300.0 bpm"},
        {4, 8, 0, {Decrease}, "tempo: 299.0 bpm"},
        {4, 8, -3, {Increase}, "tempo: 300.0 bpm"},
        {4, 8, 3000, {Decrease}, "tempo: 20.0 bpm"},
        {4, 8, INT32_MAX, {Decrease, Decrease}, "tempo: 20.0 bpm"},
        {5, 8, 200, {Increase, Increase, Increase, Increase, Increase}, "steps per beat: 8"},
        {6, 8, 200, {Decrease}, "swing: 50%"},
        {2, 8, 200, {Activate}, "loop mode: off"},
        {2, 8, 200, {Activate, Activate}, "loop mode: on"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // Steps per beat and swing are not reset here. The tempo rows count on 4 steps per beat,
        // so they must stay above the row that raises it to 8.
        engine.setLoopMode(1);
        engine.setLoopLength(test.loopLength);
        engine.setBpm(0);
        engine.setTempo(test.tempo);
        engine.setMenuItem(test.item);
        for (Action action : test.actions)
            perform(action);
        EXPECT_EQ(engine.menuLabel(test.item), test.label);
    }
}

// The pattern entry: stopped, a press shows the next pattern at once and
// skips the stop; running, presses walk the choice that waits for the
// loop's end, and activating it again brings it at the next beat.
TEST_F(MenuTest, PatternEntryChoosesThePatternToPlay)
{
    struct Case {
        bool running;
        std::vector<Action> actions;
        std::string label;
        uint32_t pattern;
        bool atBeat;
    };
    // Stop lies between patterns 16 and 1: going down from 1 reaches it when running, but passes
    // on to 16 when stopped. Going down and up again leaves pattern 1 itself waiting, shown as "1
    // > 1". Activating with nothing waiting changes nothing.
    const Case cases[] = {
        {false, {Increase}, "pattern: 2", 2, false},
        {false, {Increase, Increase}, "pattern: 3", 3, false},
        {false, {Decrease}, "pattern: 16", 16, false},
        {false, {Activate}, "pattern: 1", 1, false},
        {true, {Increase}, "pattern: 1 > 2", 1, false},
        {true, {Increase, Increase, Decrease}, "pattern: 1 > 2", 1, false},
        {true, {Increase, Activate}, "pattern: 1 > 2", 1, true},
        {true, {Decrease}, "pattern: 1 > stop", 1, false},
        {true, {Decrease, Activate}, "pattern: 1 > stop", 1, true},
        {true, {Decrease, Increase}, "pattern: 1 > 1", 1, false},
        {true, {Activate}, "pattern: 1", 1, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // A new engine for each case, because a running state or a waiting choice would carry over
        // into the next one.
        Engine e{testStart(), shippedPalette()};
        if (test.running)
            e.start();
        e.setMenuItem(patternRow);
        ASSERT_EQ(e.menuLabel(patternRow), "pattern: 1");
        for (Action action : test.actions) {
            if (action == Activate)
                EXPECT_EQ(e.activateMenuItem(), PressResult::EndInput);
            else
                action == Increase ? e.increaseSetting() : e.decreaseSetting();
        }
        EXPECT_EQ(e.menuLabel(patternRow), test.label);
        // While running, a choice only waits: the playing pattern stays 1, and even a chosen stop
        // leaves the engine running here.
        EXPECT_EQ(e.pattern(), test.pattern);
        EXPECT_EQ(e.queuedAtBeat(), test.atBeat);
        EXPECT_EQ(e.isRunning(), test.running);
    }
}

// Placed sounds are palette numbers, about one cell in seven gets one, and
// every palette entry is as likely as any other.
TEST_F(MenuTest, RandomizeSoundsPlacesPaletteSounds)
{
    engine.randomizeSounds();

    std::map<SoundNumber, int> perNumber;
    int placed = 0;
    for (SoundNumber sound : engine.sounds().data) {
        if (sound == noSound)
            continue;
        ++placed;
        EXPECT_LE(sound, engine.palette().size());
        ++perNumber[sound];
    }
    const int cells = static_cast<int>(engine.rows() * engine.cols());
    // Placement is random, so the count is only held between half and twice the expected seventh.
    // A grid of 700 cells, for example, would need more than 50 and fewer than 200 sounds.
    EXPECT_GT(placed, cells / 7 / 2);
    EXPECT_LT(placed, cells / 7 * 2);
    // As many different numbers as palette entries, so a draw that never reaches the last sound
    // fails here.
    EXPECT_EQ(perNumber.size(), engine.palette().size());
}

}  // namespace
