#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/edit/EditedSong.h"

// The song being edited alone, with the transport's state handed in as the
// engine hands it.

namespace {

constexpr uint32_t rows = 6;
constexpr uint32_t cols = 8;

size_t at(uint32_t row, uint32_t column)
{
    return size_t{row} * cols + column;
}

std::vector<SoundCell> palette()
{
    return {SoundCell{"color01", "kick.wav"}, SoundCell{"color02", "snare.wav"}};
}

// Everything an undo must give back. The start pattern counts only while
// running: stopped, a start takes it from the cells anew.
struct Snapshot {
    std::vector<int32_t> cells;
    std::vector<int32_t> startPattern;
    std::vector<SoundNumber> sounds;
    std::vector<SoundCell> table;
    SongSettings settings;

    explicit Snapshot(const EditedSong& song, bool running = false)
        : cells(song.cells().data), startPattern(running ? song.startPattern().data : std::vector<int32_t>()),
          sounds(song.sounds().data),
          table(song.table()), settings(song.settings())
    {
    }
    bool operator==(const Snapshot& other) const
    {
        return cells == other.cells && startPattern == other.startPattern && sounds == other.sounds &&
               table == other.table && settings == other.settings;
    }
};

// A song with a blinker, two placed sounds and settings of its own, taken
// in as the user's starting point.
EditedSong composed()
{
    EditedSong song(rows, cols, palette());
    Song start(rows, cols);
    start.cells[2][2] = start.cells[2][3] = start.cells[2][4] = 1;
    start.table = palette();
    start.sounds[2][2] = 1;
    start.sounds[0][7] = 2;
    start.settings.tempo = 150;
    song.applySong(start, false);
    song.clearHistory();
    return song;
}

// A load that changes every part: cells, sounds, a sound the palette
// lacks, and the settings.
Song otherSong()
{
    Song other(rows, cols);
    other.cells[0][0] = other.cells[5][7] = 1;
    other.table = {SoundCell{"color05", "gone.wav"}};
    other.sounds[1][1] = 1;
    other.settings.tempo = 900;
    other.settings.loopMode = 1;
    other.settings.loopLength = 5;
    other.settings.swing = 60;
    other.settings.trigger = Trigger::Birth;
    return other;
}

}  // namespace

TEST(EditedSong, APenStrokeAcrossCellsIsOneUndoStep)
{
    EditedSong song = composed();
    const Snapshot before(song);
    EditContext context;
    // Both pens held along row 4: cells and sounds change together.
    song.pressCellPen(at(4, 0), context);
    song.pressSoundPen(at(4, 0), 1);
    for (uint32_t c = 0; c < 4; ++c)
        song.leaveCell(at(4, c), 1, context);
    song.releaseSoundPen(at(4, 4), 1);
    EXPECT_TRUE(song.history().strokeOpen()) << "the cell pen is still down";
    song.releaseCellPen(at(4, 4), context);
    for (uint32_t c = 0; c <= 4; ++c) {
        EXPECT_EQ(song.cells()[4][c], 1) << c;
        EXPECT_EQ(song.sounds()[4][c], 2) << c;
    }
    EXPECT_EQ(song.cellPen(), PenIdle);
    ASSERT_EQ(song.history().undoCount(), 1u);
    const Snapshot after(song);

    ASSERT_NE(song.undo(false), nullptr);
    EXPECT_EQ(Snapshot(song), before);
    EXPECT_EQ(song.undo(false), nullptr);
    ASSERT_NE(song.redo(false), nullptr);
    EXPECT_EQ(Snapshot(song), after);
    EXPECT_FALSE(context.keptStep);
}

// Every whole-grid edit, undone, gives back the cells, the start pattern,
// the sounds, the table and the settings; redone, it gives back what it made.
TEST(EditedSong, WholeGridEditsUndoAndRedoExactly)
{
    const struct {
        const char* name;
        std::function<void(EditedSong&, EditContext&)> edit;
    } edits[] = {
        {"clear cells", [](EditedSong& s, EditContext& c) { s.clearCells(c.running); }},
        {"clear sounds", [](EditedSong& s, EditContext& c) { s.clearSounds(c.running); }},
        {"random cells", [](EditedSong& s, EditContext& c) { s.randomizeCells(c.running); }},
        {"random sounds", [](EditedSong& s, EditContext& c) { s.randomizeSounds(c.running); }},
        {"load", [](EditedSong& s, EditContext& c) { s.applySong(otherSong(), c.running); }},
        {"mix", [](EditedSong& s, EditContext& c) { s.setSoundMix(2, SoundMix{-12, 40}, c.running, false); }},
        {"stamp over the edge",
         [](EditedSong& s, EditContext& c) {
             Cursor cursor;
             cursor.setRow(5);
             cursor.setColumn(7);
             ASSERT_TRUE(s.stampPattern(Pattern{2, 2, {1, 1, 1, 0}}, cursor, c).ok());
         }},
    };
    for (const bool running : {false, true}) {
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + (running ? ", running" : ", stopped"));
            EditedSong song = composed();
            if (running)
                song.nextGeneration();  // the blinker turns: the grid is no longer the pattern
            const Snapshot before(song, running);
            EditContext context{running, running ? 1u : 0u, false, false};
            edit.edit(song, context);
            const Snapshot after(song, running);
            ASSERT_FALSE(after == before);
            ASSERT_EQ(song.history().undoCount(), 1u);

            const uint32_t tableChanges = song.tableChanges();
            ASSERT_NE(song.undo(running), nullptr);
            EXPECT_EQ(Snapshot(song, running), before);
            if (after.table != before.table) {
                EXPECT_GT(song.tableChanges(), tableChanges) << "the readers look the sounds up again";
            }
            ASSERT_NE(song.redo(running), nullptr);
            EXPECT_EQ(Snapshot(song, running), after);
        }
    }
}

// While running, the pens change the generation on the grid, which the next
// restore replaces; recording and a stamp write the start pattern too.
TEST(EditedSong, EditsWhileRunningReachTheStartPatternOnlyWhenTheyBelongToTheLoop)
{
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        EditedSong song = composed();
        song.nextGeneration();
        EditContext context{true, 1, recording, false};
        song.pressCellPen(at(5, 5), context);
        song.releaseCellPen(at(5, 5), context);
        EXPECT_EQ(song.cells()[5][5], 1);
        EXPECT_EQ(song.startPattern()[5][5], recording ? 1 : 0);

        Cursor cursor;
        cursor.setRow(0);
        cursor.setColumn(0);
        ASSERT_TRUE(song.stampPattern(Pattern{1, 1, {1}}, cursor, context).ok());
        EXPECT_EQ(song.cells()[0][0], 1);
        EXPECT_EQ(song.startPattern()[0][0], 1);

        song.restorePattern();  // the loop's end
        EXPECT_EQ(song.cells()[5][5], recording ? 1 : 0);
        EXPECT_EQ(song.cells()[0][0], 1);
    }
}

// Stepped to a later generation, an edit of the cells first makes what is
// shown the painted pattern, as a step of its own, and tells the caller.
TEST(EditedSong, AnEditWhileSteppedKeepsTheShownGenerationFirst)
{
    EditedSong song = composed();
    song.keepCellsAsPattern();
    song.nextGeneration();  // the blinker stands upright
    EditContext context{false, 1, false, false};
    song.pressCellPen(at(5, 0), context);
    song.releaseCellPen(at(5, 0), context);
    EXPECT_TRUE(context.keptStep);
    EXPECT_EQ(context.generation, 0u);
    ASSERT_EQ(song.history().undoCount(), 2u);

    ASSERT_EQ(song.undo(false)->kind, EditKind::PenStroke);
    ASSERT_EQ(song.undo(false)->kind, EditKind::KeepStep);
    EXPECT_EQ(song.cells().data, song.startPattern().data) << "the pattern painted before";
    EXPECT_EQ(song.cells()[2][2], 1);
    EXPECT_EQ(song.cells()[1][3], 0);
}

// A load renumbers the song's sounds after the palette: a sound the palette
// holds takes its number and brings its mix; one it lacks goes after it.
TEST(EditedSong, ALoadNumbersItsSoundsAfterThePalette)
{
    EditedSong song(rows, cols, palette());
    Song other(rows, cols);
    SoundCell snare = palette()[1];
    snare.mix.level = -6;
    other.table = {SoundCell{"color05", "gone.wav"}, snare};
    other.sounds[0][0] = 1;
    other.sounds[0][1] = 2;
    other.sounds[0][2] = 7;  // names no sound of the song
    song.applySong(other, false);
    ASSERT_EQ(song.table().size(), 3u);
    EXPECT_EQ(song.sounds()[0][0], 3);
    EXPECT_EQ(song.sounds()[0][1], 2);
    EXPECT_EQ(song.sounds()[0][2], noSound);
    EXPECT_EQ(song.table()[1].mix.level, -6);
}
