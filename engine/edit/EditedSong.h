#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/edit/Cursor.h"
#include "engine/edit/History.h"
#include "engine/edit/UndoStep.h"
#include "engine/song/Grid.h"
#include "engine/song/Life.h"
#include "engine/song/Pattern.h"
#include "engine/song/Song.h"
#include "engine/song/SongSettings.h"
#include "engine/song/SoundCell.h"
#include "support/Result.h"

enum PenState { PenPaint = 1, PenErase = 2, PenIdle = 3 };

// What an edit needs to know of the transport, which the song does not
// hold. An edit of the cells while stepped makes the generation shown the
// painted pattern: it then sets generation to 0 and keptStep, and the
// caller brings its transport along.
struct EditContext {
    bool running = false;
    uint32_t generation = 0;
    // The cell pen's strokes made while running reach the start pattern.
    bool recording = false;
    bool keptStep = false;

    bool stepped() const { return !running && generation != 0; }
};

// The song being edited: the song as it sounds now (its cells the
// generation on the grid), the pattern a run starts from, the generation
// before the one on the grid, the palette, the pens and the history of the
// edits. Every change of the song that can be undone goes through here.
class EditedSong {
public:
    // Empty grids and a new song's settings; the palette's sounds take the
    // numbers 1 to palette.size().
    EditedSong(uint32_t rows, uint32_t cols, std::vector<SoundCell> palette);

    const Song& song() const { return song_; }
    // The generation on the grid: 0 dead, 1 alive.
    const Grid<int32_t>& cells() const { return song_.cells; }
    // The pattern a run started from, which the loop and a stop bring back.
    const Grid<int32_t>& startPattern() const { return startPattern_; }
    // The generation before the one on the grid, what a birth is told by.
    const Grid<int32_t>& previous() const { return previous_; }
    const Grid<SoundNumber>& sounds() const { return song_.sounds; }
    const std::vector<SoundCell>& table() const { return song_.table; }
    const std::vector<SoundCell>& palette() const { return palette_; }
    const SongSettings& settings() const { return song_.settings; }
    // Counts the changes of table(), so that a reader knows when to look
    // its pictures and samples up again.
    uint32_t tableChanges() const { return tableChanges_; }
    const History& history() const { return history_; }
    int cellPen() const { return cellPen_; }
    int soundPen() const { return soundPen_; }
    uint32_t rows() const { return static_cast<uint32_t>(song_.cells.rows); }
    uint32_t cols() const { return static_cast<uint32_t>(song_.cells.cols); }
    // Whether the grid holds the painted pattern, every living cell of it
    // counting as born.
    bool patternShown() const { return patternShown_; }

    // The settings, outside the history. The beats are kept within
    // SongSettings' ranges; the tempo and the loop are not bounded.
    SongSettings& settingsToChange() { return song_.settings; }
    void setBpm(int32_t tenths);
    void setStepsPerBeat(int32_t steps);
    void setSwing(int32_t percent);
    // The tempo in tenths of a beat a minute: the beat clock's, or what the
    // milliseconds come to at the song's steps a beat, rounded.
    int32_t bpm() const;

    // One cell of a grid, outside the history: for building a grid before
    // it is played (a test, a benchmark), not for the user's edits.
    void setCell(size_t cell, int32_t value) { song_.cells.data[cell] = value; }
    void setSound(size_t cell, SoundNumber number) { song_.sounds.data[cell] = number; }
    void setStartCell(size_t cell, int32_t value) { startPattern_.data[cell] = value; }

    // Life. Kept inline: a run makes one every step.
    void nextGeneration()
    {
        Life::nextGeneration(song_.cells, previous_);
        patternShown_ = false;
    }
    // The painted pattern is on the grid again.
    void restorePattern();
    // The cells on the grid become the pattern a run starts from.
    void keepCellsAsPattern();
    // A new pass of the loop: see History::newPass.
    void newPass() { history_.newPass(); }

    // The pens (EditedSongPens.cpp), at cell, the index into the grid.
    // selected is the palette's index the sound pen paints. The first cell
    // decides a stroke: an empty cell starts painting, a full one erasing.
    void pressCellPen(size_t cell, EditContext& context);
    void pressSoundPen(size_t cell, uint32_t selected);
    // The cursor leaves cell: the pens held finish it.
    void leaveCell(size_t cell, uint32_t selected, EditContext& context);
    // A pen's release finishes the cell where the cursor stopped; the
    // stroke ends with the last pen up.
    void releaseCellPen(size_t cell, EditContext& context);
    void releaseSoundPen(size_t cell, uint32_t selected);

    // Whole-grid edits (EditedSong.cpp), each one step of the history; a
    // stroke held through one ends before it.
    void clearCells(bool running);
    void clearSounds(bool running);
    // Both draw on rand(), in an order the unseeded layouts depend on.
    void randomizeCells(bool running);
    void randomizeSounds(bool running);
    // Takes the song's cells as cells and start pattern, its sounds and
    // settings; its sounds are numbered after the palette.
    void applySong(const Song& song, bool running);
    // A number the table lacks changes nothing. sameHold folds the change
    // into the newest step (History::fold).
    void setSoundMix(SoundNumber number, const SoundMix& mix, bool running, bool sameHold);
    // The same for the sound's sample; its mix goes with it.
    void setSoundSample(SoundNumber number, const std::string& sample, bool running);
    // Sets the tempo as setBpm does, as a step of the history; sameRun
    // folds it into the newest step, a tap tempo's run being one step.
    void tapBpm(int32_t tenths, bool running, bool sameRun);
    // Adds the pattern's living cells with its top-left corner at cursor,
    // wrapping at the edges (and to the start pattern while running).
    // Fails with why the pattern does not fit; nothing changes then.
    Status stampPattern(const Pattern& pattern, const Cursor& cursor, EditContext& context);
    // The song a save stores: with composed, the start pattern as its
    // cells; pattern 1 in the song's own grids whichever is shown, and no
    // empty pattern that the chain does not name (EditedSongPatterns.cpp).
    Song makeSong(bool composed) const;

    // Patterns (EditedSongPatterns.cpp). The one being edited and played,
    // 1 to 16, is on the grid; the song's others wait in song().patterns.
    uint32_t pattern() const { return pattern_; }
    // Whether the song holds pattern n, the one on the grid included.
    bool holdsPattern(uint32_t n) const;
    // The loop length pattern n plays for; one the song does not hold yet
    // has the length of the one on the grid.
    uint32_t loopLengthOf(uint32_t n) const;
    // Puts pattern n on the grid as the pattern a run starts from, keeping
    // the one there (its start pattern when composed) with its sounds and
    // loop length. One the song does not hold yet starts empty. The history
    // starts over: its steps belong to the grid they were made on.
    void switchPattern(uint32_t n, bool composed);

    // The history (EditedSongHistory.cpp). Each takes one step back or
    // makes it again and returns it, or null when there is none; the
    // caller leaves the stepped view first.
    const UndoStep* undo(bool running);
    const UndoStep* redo(bool running);
    void clearHistory() { history_ = History(); }

private:
    // Everything an edit of the whole grid may change, taken before it.
    struct State {
        std::vector<int32_t> songCells;     // the start pattern while running, else the cells
        std::vector<int32_t> runningCells;  // the generation on the grid; empty while stopped
        std::vector<SoundNumber> sounds;
        std::vector<SoundCell> table;
        SongSettings settings;
    };

    void strokeCell(size_t cell, int32_t value, EditContext& context);
    void strokeSound(size_t cell, SoundNumber value);
    void placeSound(size_t cell, uint32_t selected);
    void applyCellPen(size_t cell, EditContext& context);
    void keepShownGeneration(EditContext& context);
    State beginEdit(bool running);
    void keepEdit(EditKind kind, const State& before, bool running, bool fold = false);
    void applyStep(const UndoStep& step, bool forward, bool running);

    Song song_;
    Grid<int32_t> startPattern_;
    // Life's scratch grid too.
    Grid<int32_t> previous_;
    bool patternShown_ = true;
    std::vector<SoundCell> palette_;
    uint32_t tableChanges_ = 0;
    int cellPen_ = PenIdle;
    int soundPen_ = PenIdle;
    History history_;
    uint32_t pattern_ = 1;
};
