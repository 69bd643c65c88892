#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SequencerWorld.h"

namespace {

enum Action { Activate, Increase, Decrease };

// Everything a menu entry may change.
struct MenuState {
    std::vector<int32_t> cells;
    std::vector<int32_t> savedCells;
    std::vector<SoundCell> sounds;
    uint8_t loopMode;
    uint32_t loopLength;
    int32_t tempo;
};

class MenuTest : public SequencerWorld {
protected:
    // Distinct cells, saved cells and sounds, an inactive sound with names
    // left behind, and the default settings.
    void arrange()
    {
        Sequencer& s = *sequencer;
        std::fill(s.cells.data.begin(), s.cells.data.end(), 0);
        std::fill(s.savedCells.data.begin(), s.savedCells.data.end(), 0);
        s.sounds = Grid<SoundCell>(s.rows, s.cols);
        s.cells[3][4] = 1;
        s.cells[20][30] = 1;
        s.savedCells[5][5] = 1;
        s.sounds[1][1] = s.palette[2];
        s.sounds[1][1].active = 1;
        s.sounds[2][2] = s.palette[3];
        s.setLoopMode(1);
        s.setLoopLength(8);
        s.setTempo(200);
    }

    MenuState snapshot() const
    {
        const Sequencer& s = *sequencer;
        return {s.cells.data, s.savedCells.data, s.sounds.data, s.loopMode, s.loopLength, s.tempo};
    }

    static void expectSameSounds(const std::vector<SoundCell>& actual,
                                 const std::vector<SoundCell>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            const SoundCell& a = actual[i];
            const SoundCell& e = expected[i];
            if (a.active != e.active || a.color != e.color || a.sample != e.sample) {
                ADD_FAILURE() << "first different sound at cell " << i << ": " << int{a.active} << " "
                              << a.color << " " << a.sample << " instead of " << int{e.active} << " "
                              << e.color << " " << e.sample;
                return;
            }
        }
    }

    int perform(Action action)
    {
        switch (action) {
        case Activate:
            return sequencer->activateMenuItem();
        case Increase:
            sequencer->increaseSetting();
            return 0;
        case Decrease:
            sequencer->decreaseSetting();
            return 0;
        }
        return 0;
    }
};

TEST_F(MenuTest, HighlightWrapsAtBothEnds)
{
    struct Case {
        int32_t from;
        bool up;
        int32_t to;
    };
    const Case cases[] = {{0, true, 9}, {9, false, 0}, {5, true, 4}, {5, false, 6}, {8, false, 9}, {1, true, 0}};
    for (const Case& test : cases) {
        sequencer->setMenuItem(test.from);
        if (test.up)
            sequencer->menuUp();
        else
            sequencer->menuDown();
        EXPECT_EQ(sequencer->menuItem, test.to) << test.from << (test.up ? " up" : " down");
    }
}

// Every entry under every button, from the same starting state. Anything not
// listed must change nothing and return 0. The random entries must draw
// rand() in their exact order, so that a layout matches across runs; srand(1)
// is the default seed, which makes the expectation independent of earlier
// rand() use in this process.
TEST_F(MenuTest, EachEntryDoesExactlyItsJob)
{
    Sequencer& s = *sequencer;
    const std::map<std::pair<int, Action>, std::function<void(MenuState&)>> changes = {
        {{0, Activate},
         [](MenuState& m) {
             std::fill(m.cells.begin(), m.cells.end(), 0);
             std::fill(m.savedCells.begin(), m.savedCells.end(), 0);
         }},
        {{1, Activate},
         [](MenuState& m) {
             for (SoundCell& sound : m.sounds)
                 sound.active = 0;
         }},
        {{2, Activate}, [](MenuState& m) { m.loopMode = 0; }},
        {{3, Increase}, [](MenuState& m) { m.loopLength = 9; }},
        {{3, Decrease}, [](MenuState& m) { m.loopLength = 7; }},
        {{4, Increase}, [](MenuState& m) { m.tempo = 201; }},
        {{4, Decrease}, [](MenuState& m) { m.tempo = 199; }},
        {{5, Activate},
         [](MenuState& m) {
             for (int32_t& cell : m.cells)
                 cell = std::rand() % 2;
         }},
        {{6, Activate},
         [&s](MenuState& m) {
             for (SoundCell& sound : m.sounds) {
                 sound.active = 0;
                 const int a = std::rand();
                 const int b = std::rand();
                 if (a % 7 == 0) {
                     sound = s.palette[b % 8];
                     sound.active = 1;
                 }
             }
         }},
    };
    for (int item = 0; item <= 9; ++item) {
        for (Action action : {Activate, Increase, Decrease}) {
            SCOPED_TRACE(testing::Message() << "entry " << item << ", action " << action);
            arrange();
            s.setMenuItem(item);
            MenuState expected = snapshot();
            std::srand(1);
            if (auto change = changes.find({item, action}); change != changes.end())
                change->second(expected);
            std::srand(1);

            EXPECT_EQ(perform(action), item == 9 && action == Activate ? 1 : 0);

            const MenuState actual = snapshot();
            EXPECT_EQ(actual.cells, expected.cells);
            EXPECT_EQ(actual.savedCells, expected.savedCells);
            expectSameSounds(actual.sounds, expected.sounds);
            EXPECT_EQ(actual.loopMode, expected.loopMode);
            EXPECT_EQ(actual.loopLength, expected.loopLength);
            EXPECT_EQ(actual.tempo, expected.tempo);
            EXPECT_EQ(s.menuItem, item);
        }
    }
}

TEST_F(MenuTest, LabelsShowTheCurrentSettings)
{
    const std::vector<std::string> defaults = {
        "clear cells",       "clear sounds",     "loop mode: on",   "loop length: 08",
        "tempo: 200",        "randomize cells",  "randomize sounds", "load preset ...",
        "save preset ...",   "exit program!",
    };
    for (int item = 0; item <= 9; ++item)
        EXPECT_EQ(sequencer->menuLabel(item), defaults[item]) << "entry " << item;

    // Settings have no bounds; the label shows whatever value results.
    struct Case {
        int item;
        uint32_t loopLength;
        int32_t tempo;
        std::vector<Action> actions;
        std::string label;
    };
    const Case cases[] = {
        {3, 8, 200, {Increase}, "loop length: 09"},
        {3, 0, 200, {Decrease}, "loop length: 4294967295"},
        {3, UINT32_MAX, 200, {Increase}, "loop length: 00"},
        {3, 123, 200, {}, "loop length: 123"},
        {4, 8, 200, {Decrease}, "tempo: 199"},
        {4, 8, 5, {}, "tempo: 05"},
        {4, 8, 0, {Decrease}, "tempo: -1"},
        {4, 8, -3, {}, "tempo: -3"},
        {4, 8, INT32_MAX, {Increase}, "tempo: -2147483648"},
        {2, 8, 200, {Activate}, "loop mode: off"},
        {2, 8, 200, {Activate, Activate}, "loop mode: on"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        sequencer->setLoopMode(1);
        sequencer->setLoopLength(test.loopLength);
        sequencer->setTempo(test.tempo);
        sequencer->setMenuItem(test.item);
        for (Action action : test.actions)
            perform(action);
        EXPECT_EQ(sequencer->menuLabel(test.item), test.label);
    }
}

// Placed sounds are whole palette entries, about one cell in seven gets one,
// and every entry is as likely as any other.
TEST_F(MenuTest, RandomizeSoundsPlacesPaletteCopies)
{
    Sequencer& s = *sequencer;
    s.randomizeSounds();

    std::map<std::string, int> perEntry;
    int placed = 0;
    for (const SoundCell& sound : s.sounds.data) {
        if (sound.active == 0)
            continue;
        ++placed;
        bool matches = false;
        for (const SoundCell& entry : s.palette)
            matches = matches || (sound.color == entry.color && sound.sample == entry.sample);
        EXPECT_TRUE(matches) << sound.color << " / " << sound.sample;
        ++perEntry[sound.color + sound.sample];
    }
    const int cells = static_cast<int>(s.rows * s.cols);
    EXPECT_GT(placed, cells / 7 / 2);
    EXPECT_LT(placed, cells / 7 * 2);
    EXPECT_EQ(perEntry.size(), s.palette.size());
}

}  // namespace
