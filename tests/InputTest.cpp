/*
 * Drives an engine with button presses and checks what each press answers and what it leaves
 * behind. The first test walks a table: every row gets a fresh engine put into one mode, a
 * snapshot is taken, edited into the expected state, and compared as a whole after one press. The
 * other tests send short sequences through the fixture's engine and follow a pen stroke across the
 * grid, through the menu and over a stop. No test here steps the engine's clock, so generations
 * move only by buttons or by setGeneration.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"

// Found by argument lookup, so it must live beside PressResult: a failing
// case then names the answers.
static void PrintTo(PressResult result, std::ostream* out)
{
    // The result's integer value picks the name, so the entries must stand in the enum's order and
    // a new result needs its name added here.
    const char* names[] = {"NextEvent", "EndInput", "Quit", "OpenLoadList", "OpenSaveList", "OpenSoundPage"};
    *out << names[static_cast<int>(result)];
}

namespace {

// Far enough from every edge that a single move lands on Home - 1 or Home + 1 without wrapping.
constexpr int Home = 5;  // row and column where the press cases start

// Everything a single press can change, read at the starting cell.
struct Snapshot {
    // Differs from transport while the menu is open: opening it changes this field and leaves
    // transport as it was, while starting a run changes both.
    int mode;
    int transport;  // under the menu too
    int row;
    int column;
    // Counts from 0, while the grid's sound numbers count from 1: with selection 0 the sound pen
    // writes a 1.
    unsigned selectedSound;
    int menuItem;
    int cell;
    int sound;
    unsigned generation;
    int loopMode;
    int tempo;
    int cellPen;
    int soundPen;
    std::string note;

    // Equality rests on this list alone, so a member left out of it could change without failing a
    // case. The tuple holds references into the snapshot and must not outlive it.
    auto fields() const
    {
        return std::tie(mode, transport, row, column, selectedSound, menuItem, cell, sound, generation,
                        loopMode, tempo, cellPen, soundPen, note);
    }
    bool operator==(const Snapshot& other) const { return fields() == other.fields(); }
};

// gtest prints a failed comparison through this operator, which it finds because it stands in the
// same namespace as Snapshot. A new member should be added here too, or a mismatch in it would
// print two lines that look alike.
std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    return out << "mode " << s.mode << "/" << s.transport << ", cursor " << s.row << "," << s.column
               << ", selected sound " << s.selectedSound << ", menu item " << s.menuItem << ", cell " << s.cell
               << ", sound " << s.sound << ", generation " << s.generation << ", loop mode " << s.loopMode
               << ", tempo " << s.tempo << ", pens " << s.cellPen << "/" << s.soundPen
               << ", note \"" << s.note << "\"";
}

// gtest builds a new fixture for each test, so tests share no engine. Loops inside one test do
// share it, unless they assign a new one.
class InputTest : public testing::Test {
protected:
    // Places the cursor without a button event. The casts keep the low eight bits, so a negative
    // or too large argument would turn into another position.
    void moveTo(int row, int column)
    {
        engine.setCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
    }

    // Reads the cell and the sound at Home, not under the cursor, so a press that moves the cursor
    // still compares the same square before and after.
    Snapshot snapshot() const
    {
        const Engine& e = engine;
        // The values fill the members by position. Many neighbours are plain ints, so a swapped
        // pair would compile and compare the wrong things.
        return {modeOf(e),       transportMode(e),       e.cursor().row, e.cursor().column,        e.selectedSound(),
                e.menu().item(),   e.cells()[Home][Home],  e.sounds()[Home][Home], e.transport().generation(), e.loopMode(),
                e.tempo(),      e.cellPen(),            e.soundPen(),           status.text()};
    }

    // Whether the pen of ButtonCellPen or ButtonSoundPen has marked a cell.
    bool isMarked(int pen, int row, int column) const
    {
        // For the cell layer anything but 0 counts as marked, which is wider than the engine's own
        // test for a living cell. A pen other than ButtonCellPen is taken for the sound pen.
        return pen == ButtonCellPen ? engine.cells()[row][column] != 0 : engine.sounds()[row][column] != noSound;
    }

    // Writes through the setters, not through a stroke, so a test can prepare a grid without
    // touching the pen state it is about to check.
    void mark(int pen, int row, int column)
    {
        if (pen == ButtonCellPen)
            engine.setCell(row, column, 1);
        else
            engine.setSound(row, column, 1);
    }

    // Counts over the whole grid, so a stray mark outside the tested row is noticed as well.
    int markedCount(int pen) const
    {
        int count = 0;
        for (uint32_t row = 0; row < engine.rows(); ++row) {
            for (uint32_t column = 0; column < engine.cols(); ++column)
                count += isMarked(pen, row, column);
        }
        return count;
    }

    Engine engine{testStart(), shippedPalette()};
    StatusLine status;
};

// One press in each mode: its effect, and what it tells the frame's input
// handling (go on, end the frame's input, quit, open a list).
TEST_F(InputTest, PressesByMode)
{
    using R = PressResult;
    // A row gives the state before one press and how the snapshot should differ after it.
    struct PressCase {
        const char* name;
        int mode;
        // The mode set first. For a menu row it decides whether the transport beneath is stopped
        // or running, and so where closing the menu leads.
        int previousMode;
        int menuItem;
        int button;
        PressResult result;
        // Edits a copy of the snapshot taken before the press; null means that no field may
        // change. Being a plain function pointer, it takes lambdas without captures.
        void (*change)(Snapshot&);
    };
    // Some expectations follow from the start values. Selection starts at 0 among eight sounds, so
    // going back wraps to 7. The tempo steps by 3 from 200, and the button that increases gives
    // 197, since the number is a step's length and a smaller one plays faster. A pen press answers
    // NextEvent while stopped but EndInput while running.
    const PressCase cases[] = {
        {"stopped up", Stopped, Stopped, 0, 0, R::NextEvent, [](Snapshot& s) { s.row = Home - 1; }},
        {"stopped left", Stopped, Stopped, 0, 2, R::NextEvent, [](Snapshot& s) { s.column = Home - 1; }},
        {"stopped down", Stopped, Stopped, 0, 4, R::NextEvent, [](Snapshot& s) { s.row = Home + 1; }},
        {"stopped right", Stopped, Stopped, 0, 6, R::NextEvent, [](Snapshot& s) { s.column = Home + 1; }},
        {"stopped quit", Stopped, Stopped, 0, 9, R::Quit, nullptr},
        {"stopped next sound", Stopped, Stopped, 0, 10, R::NextEvent, [](Snapshot& s) { s.selectedSound = 1; }},
        {"stopped previous sound wraps", Stopped, Stopped, 0, 11, R::NextEvent,
         [](Snapshot& s) { s.selectedSound = 7; }},
        {"stopped opens menu", Stopped, Stopped, 0, 12, R::NextEvent, [](Snapshot& s) { s.mode = Menu; }},
        {"stopped starts", Stopped, Stopped, 0, 13, R::NextEvent, [](Snapshot& s) { s.mode = Running, s.transport = Running; }},
        {"stopped sound pen", Stopped, Stopped, 0, 14, R::NextEvent,
         [](Snapshot& s) { s.sound = 1, s.soundPen = PenPaint; }},
        {"stopped cell pen", Stopped, Stopped, 0, 15, R::NextEvent,
         [](Snapshot& s) { s.cell = 1, s.cellPen = PenPaint; }},
        {"stopped ghosts", Stopped, Stopped, 0, 1, R::NextEvent, nullptr},
        // Back from the pattern is the loop's last generation.
        {"stopped step back", Stopped, Stopped, 0, 3, R::EndInput, [](Snapshot& s) { s.generation = 7; }},
        {"stopped step forward", Stopped, Stopped, 0, 5, R::EndInput, [](Snapshot& s) { s.generation = 1; }},
        {"stopped 7", Stopped, Stopped, 0, 7, R::NextEvent, nullptr},
        {"stopped undo", Stopped, Stopped, 0, 8, R::NextEvent, [](Snapshot& s) { s.note = "nothing to undo"; }},
        {"stopped volume up", Stopped, Stopped, 0, 16, R::NextEvent, nullptr},
        {"stopped volume down", Stopped, Stopped, 0, 17, R::NextEvent, nullptr},
        {"stopped redo", Stopped, Stopped, 0, 18, R::NextEvent, [](Snapshot& s) { s.note = "nothing to redo"; }},

        {"running up", Running, Stopped, 0, 0, R::NextEvent, [](Snapshot& s) { s.row = Home - 1; }},
        {"running right", Running, Stopped, 0, 6, R::NextEvent, [](Snapshot& s) { s.column = Home + 1; }},
        {"running quit", Running, Stopped, 0, 9, R::Quit, nullptr},
        {"running next sound", Running, Stopped, 0, 10, R::NextEvent, [](Snapshot& s) { s.selectedSound = 1; }},
        {"running opens menu", Running, Stopped, 0, 12, R::NextEvent,
         [](Snapshot& s) { s.mode = Menu; }},
        {"running stops", Running, Stopped, 0, 13, R::EndInput,
         [](Snapshot& s) { s.mode = Stopped, s.transport = Stopped, s.generation = 0; }},
        {"running sound pen", Running, Stopped, 0, 14, R::EndInput,
         [](Snapshot& s) { s.sound = 1, s.soundPen = PenPaint; }},
        {"running cell pen", Running, Stopped, 0, 15, R::EndInput,
         [](Snapshot& s) { s.cell = 1, s.cellPen = PenPaint; }},
        {"running undo", Running, Stopped, 0, 8, R::NextEvent, [](Snapshot& s) { s.note = "nothing to undo"; }},
        {"running redo", Running, Stopped, 0, 18, R::NextEvent, [](Snapshot& s) { s.note = "nothing to redo"; }},
        {"running volume down", Running, Stopped, 0, 17, R::NextEvent, nullptr},

        {"menu up", Menu, Stopped, 3, 0, R::EndInput, [](Snapshot& s) { s.menuItem = 2; }},
        {"menu down", Menu, Stopped, 3, 4, R::EndInput, [](Snapshot& s) { s.menuItem = 4; }},
        {"menu left", Menu, Stopped, 3, 2, R::NextEvent, nullptr},
        {"menu right", Menu, Stopped, 3, 6, R::NextEvent, nullptr},
        {"menu quit", Menu, Running, 3, 9, R::Quit, nullptr},
        {"menu next sound", Menu, Stopped, 3, 10, R::NextEvent, nullptr},
        {"menu previous sound", Menu, Stopped, 3, 11, R::NextEvent, nullptr},
        {"menu closes to stopped", Menu, Stopped, 3, 12, R::EndInput,
         [](Snapshot& s) { s.mode = Stopped; }},
        {"menu closes to running", Menu, Running, 3, 12, R::EndInput,
         [](Snapshot& s) { s.mode = Running; }},
        {"menu activates with 13", Menu, Stopped, 2, 13, R::EndInput, [](Snapshot& s) { s.loopMode = 0; }},
        {"menu activates with 18", Menu, Stopped, 2, 18, R::EndInput, [](Snapshot& s) { s.loopMode = 0; }},
        {"menu sound page with 13", Menu, Running, 13, 13, R::OpenSoundPage, nullptr},
        {"menu load list with 13", Menu, Running, 14, 13, R::OpenLoadList, nullptr},
        {"menu save list with 18", Menu, Stopped, 15, 18, R::OpenSaveList, nullptr},
        {"menu exit with 13", Menu, Stopped, 16, 13, R::Quit, nullptr},
        {"menu exit with 18", Menu, Running, 16, 18, R::Quit, nullptr},
        {"menu increases", Menu, Stopped, 4, 14, R::EndInput, [](Snapshot& s) { s.tempo = 197; }},
        {"menu decreases", Menu, Stopped, 4, 15, R::EndInput, [](Snapshot& s) { s.tempo = 203; }},
        {"menu 8", Menu, Stopped, 3, 8, R::NextEvent, nullptr},
        {"menu volume up", Menu, Running, 3, 16, R::NextEvent, nullptr},
        {"menu volume down", Menu, Stopped, 3, 17, R::NextEvent, nullptr},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for every row keeps pens, history and settings of one case out of the next.
        engine = Engine(testStart(), shippedPalette());
        Engine& e = engine;
        // The order matters: the previous mode has to be in place before the menu opens over it.
        setMode(e, c.previousMode);
        setMode(e, c.mode);
        e.setMenuItem(c.menuItem);
        // A running case starts at generation 3 so that the return to 0 on stopping shows up as a
        // change.
        e.setGeneration(c.mode == Running ? 3 : 0);
        // Has to follow the assignment above, which replaced the engine the status line may have
        // been attached to.
        e.reportTo(&status);
        moveTo(Home, Home);
        // Taken after the whole setup, so text the status line already holds is in both snapshots
        // and does not count as an effect of the press.
        Snapshot expected = snapshot();
        if (c.change)
            c.change(expected);

        EXPECT_EQ(e.press(static_cast<Button>(c.button)), c.result);
        // Compares every field, so a side effect the row does not list fails the case too.
        EXPECT_EQ(snapshot(), expected);
    }
}

// Pressing on an empty cell paints and on a marked one erases; every cell
// passed, the first and the last included, ends up changed.
TEST_F(InputTest, HeldPenStrokesEveryCellPassed)
{
    const int row = 3;
    for (int pen : {ButtonCellPen, ButtonSoundPen}) {
        for (bool startMarked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pen " << pen << (startMarked ? " erasing" : " painting"));
            for (int column = 0; column < 40; ++column) {
                // The four passes share one engine, so both layers of the row are cleared first;
                // otherwise marks from the previous pen would upset the count of the other layer.
                engine.setCell(row, column, 0);
                engine.setSound(row, column, noSound);
                if (startMarked)
                    mark(pen, row, column);
            }
            moveTo(row, 3);
            // The cell under the cursor decides the whole stroke: empty starts painting, marked
            // starts erasing. That cell changes at once, and later ones change when the cursor
            // leaves them or the pen is released.
            engine.press(static_cast<Button>(pen));
            engine.press(ButtonRight);
            EXPECT_NE(isMarked(pen, row, 3), startMarked);
            EXPECT_EQ(isMarked(pen, row, 4), startMarked) << "the cell under the cursor waits";

            // These moves change columns 4 and 5 as the cursor leaves them; the release then
            // changes column 6, where it stands.
            engine.press(ButtonRight);
            engine.press(ButtonRight);
            engine.release(static_cast<Button>(pen));
            engine.press(ButtonRight);  // the pen is up again: this move changes nothing
            for (int column = 0; column < 40; ++column) {
                const bool stroked = column >= 3 && column <= 6;
                // The inequality works as an exclusive or. When painting, just the stroked columns
                // 3 to 6 are marked; when erasing, just the others are.
                EXPECT_EQ(isMarked(pen, row, column), startMarked != stroked) << "column " << column;
            }
            EXPECT_EQ(markedCount(pen == ButtonCellPen ? ButtonSoundPen : ButtonCellPen), 0)
                << "the other layer is left alone";
            EXPECT_EQ(engine.cellPen(), PenIdle);
            EXPECT_EQ(engine.soundPen(), PenIdle);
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
        engine.setCell(Home, Home, value);
        engine.press(ButtonCellPen);
        EXPECT_EQ(engine.cells()[Home][Home], 1);
        EXPECT_EQ(engine.cellPen(), PenPaint);
        engine.release(ButtonCellPen);
        // The release treats the cell again but keeps the stroke's direction, so a press and
        // release in place does not flip it back.
        EXPECT_EQ(engine.cells()[Home][Home], 1);
    }
}

// The sound is looked up when a cell is changed, not when the pen goes down. Column 0 gets sound 1
// at the press; the cursor is waiting on column 1 when the sound changes, so that column already
// gets sound 2.
TEST_F(InputTest, SoundChosenMidStrokeIsPaintedOnCellsPassedAfter)
{
    moveTo(2, 0);
    engine.press(ButtonSoundPen);
    engine.press(ButtonRight);
    engine.press(ButtonNextSound);
    engine.press(ButtonRight);
    engine.press(ButtonRight);
    engine.release(ButtonSoundPen);

    // The palette's first sound is number 1, its second number 2.
    EXPECT_EQ(engine.sounds()[2][0], 1);
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(engine.sounds()[2][column], 2) << "column " << column;
    // Column 3 was the last one, finished by the release, so the stroke must not reach column 4.
    EXPECT_EQ(engine.sounds()[2][4], noSound);
}

TEST_F(InputTest, PenHeldThroughTheMenuKeepsPainting)
{
    // No moveTo comes first: the checks below rely on a new engine's cursor standing at row 0,
    // column 0.
    engine.press(ButtonCellPen);
    engine.press(ButtonMenu);
    engine.release(ButtonCellPen);
    ASSERT_EQ(modeOf(engine), Menu);
    EXPECT_EQ(engine.cellPen(), PenPaint);

    // In the menu the cell pen's button lowers a setting and its release is
    // ignored too.
    engine.press(ButtonCellPen);
    // If either release reached the pen, the stroke would end here and the moves after the menu
    // would paint nothing.
    engine.release(ButtonCellPen);
    engine.press(ButtonMenu);
    ASSERT_EQ(modeOf(engine), Stopped);
    EXPECT_EQ(engine.cellPen(), PenPaint);

    engine.press(ButtonRight);
    engine.press(ButtonRight);
    EXPECT_EQ(engine.cells()[0][0], 1);
    EXPECT_EQ(engine.cells()[0][1], 1);
    EXPECT_EQ(engine.cells()[0][2], 0);
    // With the menu closed the release counts again: it paints column 2, where the cursor waits,
    // and ends the stroke.
    engine.release(ButtonCellPen);
    EXPECT_EQ(engine.cells()[0][2], 1);
    EXPECT_EQ(engine.cellPen(), PenIdle);
}

TEST_F(InputTest, CursorWrapsAtEveryEdge)
{
    struct WrapCase {
        int row, column, button, toRow, toColumn;
    };
    // On a grid of 26 rows and 40 columns the last indices are 25 and 39. The coordinate across
    // the move has to stay at 7.
    const WrapCase cases[] = {
        {0, 7, ButtonUp, 25, 7},
        {25, 7, ButtonDown, 0, 7},
        {7, 0, ButtonLeft, 7, 39},
        {7, 39, ButtonRight, 7, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " button " << c.button);
        moveTo(c.row, c.column);
        engine.press(static_cast<Button>(c.button));
        EXPECT_EQ(engine.cursor().row, c.toRow);
        EXPECT_EQ(engine.cursor().column, c.toColumn);
    }
}

TEST_F(InputTest, StopRestoresCellsButKeepsSounds)
{
    for (int column = 10; column <= 12; ++column)
        engine.setCell(10, column, 1);
    // A copy, since the engine's own grid changes during the run.
    const std::vector<int32_t> before = engine.cells().data;
    engine.press(ButtonStartStop);
    ASSERT_EQ(modeOf(engine), Running);
    EXPECT_EQ(engine.startPattern().data, before);

    // Edits and generations while running.
    engine.press(ButtonCellPen);
    engine.release(ButtonCellPen);
    engine.press(ButtonSoundPen);
    engine.release(ButtonSoundPen);
    engine.setCell(10, 10, 0);
    engine.setCell(9, 11, 1);
    // A generation other than 0, so that the reset checked after the stop is a real change.
    engine.setGeneration(6);
    // Makes sure the pens really wrote during the run; without that, the checks after the stop
    // would prove nothing about dropped cells and kept sounds.
    ASSERT_EQ(engine.cells()[0][0], 1);
    ASSERT_EQ(engine.sounds()[0][0], 1);

    EXPECT_EQ(engine.press(ButtonStartStop), PressResult::EndInput);
    EXPECT_EQ(modeOf(engine), Stopped);
    EXPECT_EQ(engine.transport().generation(), 0u);
    // Covers the pen's cell at 0,0 as well as the two set directly: edits to cells made during the
    // run go with it.
    EXPECT_EQ(engine.cells().data, before);
    EXPECT_EQ(engine.sounds()[0][0], 1);
}

}  // namespace
