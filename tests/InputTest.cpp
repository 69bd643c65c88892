#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

#include "SequencerWorld.h"

namespace {

constexpr int Home = 5;  // row and column where the press cases start

// Everything a single press can change, read at the starting cell.
struct Snapshot {
    int mode;
    int previousMode;
    int row;
    int column;
    unsigned selectedSound;
    int menuItem;
    int cell;
    int soundActive;
    unsigned generation;
    int loopMode;
    int tempo;
    int cellPen;
    int soundPen;

    auto fields() const
    {
        return std::tie(mode, previousMode, row, column, selectedSound, menuItem, cell, soundActive,
                        generation, loopMode, tempo, cellPen, soundPen);
    }
    bool operator==(const Snapshot& other) const { return fields() == other.fields(); }
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    return out << "mode " << s.mode << "/" << s.previousMode << ", cursor " << s.row << "," << s.column
               << ", sound " << s.selectedSound << ", menu item " << s.menuItem << ", cell " << s.cell
               << ", sound active " << s.soundActive << ", generation " << s.generation << ", loop mode "
               << s.loopMode << ", tempo " << s.tempo << ", pens " << s.cellPen << "/" << s.soundPen;
}

class InputTest : public SequencerWorld {
protected:
    void SetUp() override
    {
        SequencerWorld::SetUp();
        discardQueuedEvents();
    }

    static void discardQueuedEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    static bool eventQueued()
    {
        SDL_Event event;
        return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
    }

    static void press(int button) { pushButton(button, true); }
    static void release(int button) { pushButton(button, false); }

    void moveTo(int row, int column)
    {
        sequencer->cursor.row = static_cast<uint8_t>(row);
        sequencer->cursor.column = static_cast<uint8_t>(column);
    }

    Snapshot snapshot() const
    {
        const Sequencer& s = *sequencer;
        return {s.mode,          s.previousMode,   s.cursor.row,
                s.cursor.column, s.selectedSound,  s.menuItem,
                s.cells[Home][Home], s.sounds[Home][Home].active, s.generation,
                s.loopMode,      s.tempo,          cellPen,
                soundPen};
    }

    // Whether the pen of button 15 (cells) or 14 (sounds) has marked a cell.
    bool isMarked(int pen, int row, int column) const
    {
        return pen == 15 ? sequencer->cells[row][column] != 0 : sequencer->sounds[row][column].active != 0;
    }

    void mark(int pen, int row, int column)
    {
        if (pen == 15) {
            sequencer->cells[row][column] = 1;
        } else {
            sequencer->sounds[row][column] = sequencer->palette[0];
            sequencer->sounds[row][column].active = 1;
        }
    }

    int markedCount(int pen) const
    {
        int count = 0;
        for (uint32_t row = 0; row < sequencer->rows; ++row) {
            for (uint32_t column = 0; column < sequencer->cols; ++column) {
                count += isMarked(pen, row, column);
            }
        }
        return count;
    }

    static void expectSameSound(const SoundCell& cell, const SoundCell& entry)
    {
        EXPECT_EQ(cell.active, 1);
        EXPECT_EQ(cell.color, entry.color);
        EXPECT_EQ(cell.sample, entry.sample);
    }
};

// One press in each mode: its effect, handleInput's answer, and whether it
// ends the frame's input so that an event queued behind it waits.
TEST_F(InputTest, PressesByMode)
{
    struct PressCase {
        const char* name;
        int mode;
        int previousMode;
        int menuItem;
        int button;
        int answer;
        bool endsInput;
        void (*change)(Snapshot&);
    };
    const PressCase cases[] = {
        {"stopped up", Stopped, Stopped, 0, 0, 0, false, [](Snapshot& s) { s.row = Home - 1; }},
        {"stopped left", Stopped, Stopped, 0, 2, 0, false, [](Snapshot& s) { s.column = Home - 1; }},
        {"stopped down", Stopped, Stopped, 0, 4, 0, false, [](Snapshot& s) { s.row = Home + 1; }},
        {"stopped right", Stopped, Stopped, 0, 6, 0, false, [](Snapshot& s) { s.column = Home + 1; }},
        {"stopped quit", Stopped, Stopped, 0, 9, 1, true, nullptr},
        {"stopped next sound", Stopped, Stopped, 0, 10, 0, false, [](Snapshot& s) { s.selectedSound = 1; }},
        {"stopped previous sound wraps", Stopped, Stopped, 0, 11, 0, false,
         [](Snapshot& s) { s.selectedSound = 7; }},
        {"stopped opens menu", Stopped, Stopped, 0, 12, 0, false, [](Snapshot& s) { s.mode = Menu; }},
        {"stopped starts", Stopped, Stopped, 0, 13, 0, false, [](Snapshot& s) { s.mode = Running; }},
        {"stopped sound pen", Stopped, Stopped, 0, 14, 0, false,
         [](Snapshot& s) { s.soundActive = 1, s.soundPen = PenPaint; }},
        {"stopped cell pen", Stopped, Stopped, 0, 15, 0, false,
         [](Snapshot& s) { s.cell = 1, s.cellPen = PenPaint; }},
        {"stopped 1", Stopped, Stopped, 0, 1, 0, false, nullptr},
        {"stopped 3", Stopped, Stopped, 0, 3, 0, false, nullptr},
        {"stopped 5", Stopped, Stopped, 0, 5, 0, false, nullptr},
        {"stopped 7", Stopped, Stopped, 0, 7, 0, false, nullptr},
        {"stopped 8", Stopped, Stopped, 0, 8, 0, false, nullptr},
        {"stopped 16", Stopped, Stopped, 0, 16, 0, false, nullptr},
        {"stopped 17", Stopped, Stopped, 0, 17, 0, false, nullptr},
        {"stopped 18", Stopped, Stopped, 0, 18, 0, false, nullptr},

        {"running up", Running, Stopped, 0, 0, 0, false, [](Snapshot& s) { s.row = Home - 1; }},
        {"running right", Running, Stopped, 0, 6, 0, false, [](Snapshot& s) { s.column = Home + 1; }},
        {"running quit", Running, Stopped, 0, 9, 1, true, nullptr},
        {"running next sound", Running, Stopped, 0, 10, 0, false, [](Snapshot& s) { s.selectedSound = 1; }},
        {"running opens menu", Running, Stopped, 0, 12, 0, false,
         [](Snapshot& s) { s.mode = Menu, s.previousMode = Running; }},
        {"running stops", Running, Stopped, 0, 13, 0, true,
         [](Snapshot& s) { s.mode = Stopped, s.previousMode = Running, s.generation = 0; }},
        {"running sound pen", Running, Stopped, 0, 14, 0, true,
         [](Snapshot& s) { s.soundActive = 1, s.soundPen = PenPaint; }},
        {"running cell pen", Running, Stopped, 0, 15, 0, true,
         [](Snapshot& s) { s.cell = 1, s.cellPen = PenPaint; }},
        {"running 8", Running, Stopped, 0, 8, 0, false, nullptr},
        {"running 18", Running, Stopped, 0, 18, 0, false, nullptr},

        {"menu up", Menu, Stopped, 3, 0, 0, true, [](Snapshot& s) { s.menuItem = 2; }},
        {"menu down", Menu, Stopped, 3, 4, 0, true, [](Snapshot& s) { s.menuItem = 4; }},
        {"menu left", Menu, Stopped, 3, 2, 0, false, nullptr},
        {"menu right", Menu, Stopped, 3, 6, 0, false, nullptr},
        {"menu quit", Menu, Running, 3, 9, 1, true, nullptr},
        {"menu next sound", Menu, Stopped, 3, 10, 0, false, nullptr},
        {"menu previous sound", Menu, Stopped, 3, 11, 0, false, nullptr},
        {"menu closes to stopped", Menu, Stopped, 3, 12, 0, true,
         [](Snapshot& s) { s.mode = Stopped, s.previousMode = Menu; }},
        {"menu closes to running", Menu, Running, 3, 12, 0, true,
         [](Snapshot& s) { s.mode = Running, s.previousMode = Menu; }},
        {"menu activates with 13", Menu, Stopped, 2, 13, 0, true, [](Snapshot& s) { s.loopMode = 0; }},
        {"menu activates with 18", Menu, Stopped, 2, 18, 0, true, [](Snapshot& s) { s.loopMode = 0; }},
        {"menu exit with 13", Menu, Stopped, 9, 13, 1, true, nullptr},
        {"menu exit with 18", Menu, Running, 9, 18, 1, true, nullptr},
        {"menu increases", Menu, Stopped, 4, 14, 0, true, [](Snapshot& s) { s.tempo = 201; }},
        {"menu decreases", Menu, Stopped, 4, 15, 0, true, [](Snapshot& s) { s.tempo = 199; }},
        {"menu 8", Menu, Stopped, 3, 8, 0, false, nullptr},
        {"menu 16", Menu, Stopped, 3, 16, 0, false, nullptr},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sequencer& s = *sequencer;
        s.mode = c.mode;
        s.previousMode = c.previousMode;
        s.menuItem = c.menuItem;
        s.generation = c.mode == Running ? 3 : 0;
        s.selectedSound = 0;
        s.loopMode = 1;
        s.tempo = 200;
        s.cells[Home][Home] = 0;
        s.sounds[Home][Home].active = 0;
        cellPen = PenIdle;
        soundPen = PenIdle;
        moveTo(Home, Home);
        Snapshot expected = snapshot();
        if (c.change) {
            c.change(expected);
        }

        press(c.button);
        press(8);  // ignored in every mode, so it only shows whether handling went on
        EXPECT_EQ(s.handleInput(), c.answer);
        EXPECT_EQ(snapshot(), expected);
        EXPECT_EQ(eventQueued(), c.endsInput);
        EXPECT_EQ(s.handleInput(), 0);
        EXPECT_FALSE(eventQueued());
    }
}

// A press that ends the frame's input leaves the events behind it for the
// next frame, where they are handled in the mode the press left.
TEST_F(InputTest, EventsAfterAnEndingPressWaitForTheNextFrame)
{
    sequencer->mode = Running;
    press(15);
    press(6);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->cursor.column, 0);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->cursor.column, 1);
    EXPECT_EQ(sequencer->cells[0][0], 1);

    // Opening the menu goes on with the same frame, now in the menu.
    press(12);
    press(4);
    press(4);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->menuItem, 1);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->menuItem, 2);
    EXPECT_EQ(sequencer->cursor.row, 0);
}

// Pressing on an empty cell paints and on a marked one erases; every cell
// passed, the first and the last included, ends up changed.
TEST_F(InputTest, HeldPenStrokesEveryCellPassed)
{
    const int row = 3;
    for (int pen : {15, 14}) {
        for (bool startMarked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pen " << pen << (startMarked ? " erasing" : " painting"));
            for (int column = 0; column < 40; ++column) {
                sequencer->cells[row][column] = 0;
                sequencer->sounds[row][column].active = 0;
                if (startMarked) {
                    mark(pen, row, column);
                }
            }
            moveTo(row, 3);
            press(pen);
            press(6);
            EXPECT_EQ(sequencer->handleInput(), 0);
            EXPECT_NE(isMarked(pen, row, 3), startMarked);
            EXPECT_EQ(isMarked(pen, row, 4), startMarked) << "the cell under the cursor waits";

            press(6);
            press(6);
            release(pen);
            press(6);  // the pen is up again: this move changes nothing
            EXPECT_EQ(sequencer->handleInput(), 0);
            for (int column = 0; column < 40; ++column) {
                bool stroked = column >= 3 && column <= 6;
                EXPECT_EQ(isMarked(pen, row, column), startMarked != stroked) << "column " << column;
            }
            EXPECT_EQ(markedCount(pen == 15 ? 14 : 15), 0) << "the other layer is left alone";
            EXPECT_EQ(cellPen, PenIdle);
            EXPECT_EQ(soundPen, PenIdle);
        }
    }
}

// Only a living cell starts an erasing stroke; a value other than 0 or 1,
// as a damaged pattern could hold, is painted over like a dead cell.
TEST_F(InputTest, CellPenPaintsEveryCellThatIsNotAlive)
{
    for (int32_t value : {2, -1, 255}) {
        SCOPED_TRACE(value);
        moveTo(Home, Home);
        sequencer->cells[Home][Home] = value;
        press(15);
        EXPECT_EQ(sequencer->handleInput(), 0);
        EXPECT_EQ(sequencer->cells[Home][Home], 1);
        EXPECT_EQ(cellPen, PenPaint);
        release(15);
        EXPECT_EQ(sequencer->handleInput(), 0);
        EXPECT_EQ(sequencer->cells[Home][Home], 1);
    }
}

TEST_F(InputTest, SoundChosenMidStrokeIsPaintedOnCellsPassedAfter)
{
    moveTo(2, 0);
    press(14);
    press(6);
    press(10);
    press(6);
    press(6);
    release(14);
    EXPECT_EQ(sequencer->handleInput(), 0);

    const std::vector<SoundCell>& palette = sequencer->palette;
    ASSERT_NE(palette[0].sample, palette[1].sample);
    expectSameSound(sequencer->sounds[2][0], palette[0]);
    for (int column = 1; column <= 3; ++column) {
        SCOPED_TRACE(column);
        expectSameSound(sequencer->sounds[2][column], palette[1]);
    }
    EXPECT_EQ(sequencer->sounds[2][4].active, 0);
}

TEST_F(InputTest, PenHeldThroughTheMenuKeepsPainting)
{
    press(15);
    press(12);
    release(15);
    EXPECT_EQ(sequencer->handleInput(), 0);
    ASSERT_EQ(sequencer->mode, Menu);
    EXPECT_EQ(cellPen, PenPaint);

    // In the menu 15 lowers a setting and its release is ignored too.
    press(15);
    release(15);
    press(12);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(sequencer->handleInput(), 0);
    }
    ASSERT_EQ(sequencer->mode, Stopped);
    EXPECT_EQ(cellPen, PenPaint);

    press(6);
    press(6);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->cells[0][0], 1);
    EXPECT_EQ(sequencer->cells[0][1], 1);
    EXPECT_EQ(sequencer->cells[0][2], 0);
    release(15);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->cells[0][2], 1);
    EXPECT_EQ(cellPen, PenIdle);
}

TEST_F(InputTest, CursorWrapsAtEveryEdge)
{
    struct WrapCase {
        int row, column, button, toRow, toColumn;
    };
    const WrapCase cases[] = {
        {0, 7, 0, 25, 7},
        {25, 7, 4, 0, 7},
        {7, 0, 2, 7, 39},
        {7, 39, 6, 7, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " button " << c.button);
        moveTo(c.row, c.column);
        press(c.button);
        EXPECT_EQ(sequencer->handleInput(), 0);
        EXPECT_EQ(sequencer->cursor.row, c.toRow);
        EXPECT_EQ(sequencer->cursor.column, c.toColumn);
    }
}

TEST_F(InputTest, StopRestoresCellsButKeepsSounds)
{
    for (int column = 10; column <= 12; ++column) {
        sequencer->cells[10][column] = 1;
    }
    const std::vector<int32_t> before = sequencer->cells.data;
    press(13);
    EXPECT_EQ(sequencer->handleInput(), 0);
    ASSERT_EQ(sequencer->mode, Running);
    EXPECT_EQ(sequencer->savedCells.data, before);

    // Edits and generations while running.
    press(15);
    release(15);
    press(14);
    release(14);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(sequencer->handleInput(), 0);
    }
    sequencer->cells[10][10] = 0;
    sequencer->cells[9][11] = 1;
    sequencer->generation = 6;
    ASSERT_EQ(sequencer->cells[0][0], 1);
    ASSERT_EQ(sequencer->sounds[0][0].active, 1);

    press(13);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->mode, Stopped);
    EXPECT_EQ(sequencer->generation, 0u);
    EXPECT_EQ(sequencer->cells.data, before);
    expectSameSound(sequencer->sounds[0][0], sequencer->palette[0]);
}

// A held key arrives as repeated key-downs. In the menu a held minus keeps
// lowering the tempo, one step per frame; on the grid a held Space paints
// its cell once and leaves the pen down.
TEST_F(InputTest, HeldKeysRepeatInTheMenuOnly)
{
    const auto pushKeyDowns = [](SDLKey key, int count) {
        for (int i = 0; i < count; ++i) {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = key;
            ASSERT_EQ(SDL_PushEvent(&event), 0);
        }
    };
    sequencer->mode = Menu;
    sequencer->menuItem = 4;  // tempo
    pushKeyDowns(SDLK_MINUS, 3);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(sequencer->handleInput(), 0);
    }
    EXPECT_EQ(sequencer->tempo, 197);

    sequencer->mode = Stopped;
    moveTo(Home, Home);
    pushKeyDowns(SDLK_SPACE, 3);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->cells[Home][Home], 1);
    EXPECT_EQ(cellPen, PenPaint);
}

// Only joystick buttons drive the sequencer; unmapped keys, the window's
// close box and the mouse are read and dropped.
TEST_F(InputTest, OtherEventsHaveNoEffect)
{
    std::vector<SDL_Event> events(6, SDL_Event{});
    events[0].type = SDL_QUIT;
    events[1].type = SDL_KEYDOWN;
    events[1].key.keysym.sym = SDLK_a;
    events[2].type = SDL_KEYUP;
    events[2].key.keysym.sym = SDLK_a;
    events[3].type = SDL_MOUSEBUTTONDOWN;
    events[3].button.button = SDL_BUTTON_LEFT;
    events[4].type = SDL_MOUSEMOTION;
    events[5].type = SDL_ACTIVEEVENT;
    events[5].active.state = SDL_APPINPUTFOCUS;
    cellPen = PenPaint;  // a pen down shows any stray move or release
    const Snapshot before = snapshot();
    for (SDL_Event& event : events) {
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(markedCount(15), 0);
    EXPECT_FALSE(eventQueued());
}

}  // namespace
