#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Cursor.h"
#include "engine/Grid.h"
#include "engine/History.h"
#include "engine/NoteSink.h"
#include "engine/Pattern.h"
#include "engine/SampleClock.h"
#include "engine/Song.h"
#include "engine/SoundCell.h"
#include "engine/StartValues.h"

enum Mode { Stopped = 0, Running = 1, Menu = 2 };
enum PenState { PenPaint = 1, PenErase = 2, PenIdle = 3 };

// What a button press asks of the frame's input handling.
enum class PressResult {
    NextEvent,     // go on with the next queued event
    EndInput,      // the frame's input ends; later events wait for the next frame
    Quit,          // the user leaves the program
    OpenLoadList,  // the input ends and the list of songs to load opens
    OpenSaveList,  // the same for saving
};

// The sequencer's behaviour without a screen or a mixer: the song, the
// cursor, the pens, the menu and the tempo clock, driven by button events
// and by the frames of the audio stream. What it decides to sound leaves it
// as note events, handed to the sink its caller gives.
class Engine {
public:
    // Empty grids; the palette's sounds take the numbers 1 to palette.size().
    Engine(const StartValues& start, std::vector<SoundCell> palette);

    void setGeneration(uint32_t n) { generation = n; }
    void setMenuItem(int32_t i) { menuItem = i; }
    void setSelectedSound(uint32_t i) { selectedSound = i; }
    void setLoopMode(uint8_t flag) { loopMode = flag; }
    void setLoopLength(uint32_t n) { loopLength = n; }
    void setTempo(int32_t ms) { tempo = ms; }
    void setPreviousMode(int32_t m) { previousMode = m; }
    void setMode(int32_t m);

    // Running, or in the menu over a running grid.
    bool isRunning() const;

    // Buttons (Input.cpp).
    PressResult press(int button);
    // In the menu releases are ignored, so a pen held there stays down.
    void release(int button);

    // Life (Advance.cpp).
    void nextGeneration();
    void advanceGeneration();  // one tick: the next generation or the loop restore

    // The sample clock (Advance.cpp), in frames of the audio stream: while
    // running, advances one generation when it is due at or before horizon,
    // the last frame whose sounds can still be queued in time, and hands its
    // notes to sink, stamped with the frame the generation sounds at
    // (sampleClock.last()); the run's first generation comes at once, at
    // horizon. A tempo below 1 advances at every call. Returns whether it
    // advanced.
    bool stepTo(uint64_t horizon, NoteSink& sink);
    // Hands sink a note for every living cell that carries a sound, in scan
    // order, all at frame.
    void sendNotes(uint64_t frame, NoteSink& sink);

    // Undo (Undo.cpp). Each takes one step of the history back or makes it
    // again, and says so in note ("undo: clear cells", "nothing to redo").
    // While running, the start pattern and the running cells change
    // together, as a stamp changes them, and the music goes on.
    void undo();
    void redo();

    // Sets the volume, kept within 0 to fullVolume, with a note of the
    // level (Input.cpp); the volume buttons step it by one.
    void setVolume(int level);
    static constexpr int fullVolume = 8;

    // Menu (Menu.cpp). The clearing and randomizing are steps of the history.
    void clearCells();
    void clearSounds();
    void randomizeCells();
    void randomizeSounds();
    void menuUp();
    void menuDown();
    PressResult activateMenuItem();
    void increaseSetting();
    void decreaseSetting();
    std::string menuLabel(int item) const;
    static int menuEntryCount();

    // Songs (SongEdits.cpp); a load and a stamp are steps of the history.
    // The song a save stores: while running the start pattern, which the
    // loop brings back, otherwise the cells as they are; the placed sounds;
    // the settings.
    Song makeSong() const;
    // Takes the song's cells as cells and start pattern, its sounds and
    // settings; the generation count starts over and the mode stays.
    void applySong(const Song& song);
    // Adds the pattern's living cells with its top-left corner at the cursor,
    // wrapping at the edges (and to the start pattern while running).
    // Returns "" or why the pattern does not fit; nothing changes then.
    std::string stampPattern(const Pattern& pattern);

    // The sound a number refers to, or null.
    const SoundCell* sound(SoundNumber number) const;

    uint8_t patternNumber;
    uint32_t rows;
    uint32_t cols;
    uint32_t generation = 0;
    uint8_t loopMode;
    uint32_t loopLength;
    int32_t tempo;
    uint32_t selectedSound;
    int32_t mode = Stopped;
    int32_t previousMode = Stopped;
    int32_t menuItem = 0;
    // The two pens outlive every mode change; both start idle.
    int cellPen = PenIdle;
    int soundPen = PenIdle;
    int volume = 8;  // 0 silent to 8 full, as the buttons set it
    Cursor cursor;
    Grid<int32_t> cells;
    Grid<int32_t> savedCells;
    Grid<SoundNumber> sounds;
    std::vector<SoundCell> palette;
    // What the numbers in sounds refer to: the palette first, then the
    // sounds of the last song loaded that the palette does not hold.
    std::vector<SoundCell> soundTable;
    // Counts the changes of soundTable, so that a caller knows when to look
    // its pictures and samples up again.
    uint32_t soundTableChanges = 0;
    SampleClock sampleClock;
    // The edits that can be undone and redone; empty at start.
    History history;
    // What the last undo, redo or volume press had to say, and how many
    // such notes there have been: a new count is a new note to show.
    std::string note;
    uint32_t noteCount = 0;

private:
    // The buffer of sendNotes, one place per cell, kept so that a generation
    // allocates nothing.
    std::vector<NoteEvent> notes;

    // Everything an edit of the whole grid may change, taken before it.
    struct SongState {
        std::vector<int32_t> songCells;     // the start pattern while running, else the cells
        std::vector<int32_t> runningCells;  // the generation on the grid; empty while stopped
        std::vector<SoundNumber> sounds;
        std::vector<SoundCell> table;
        SongSettings settings;
    };

    PressResult menuPress(int button);
    void moveCursor(int button);
    void applyPens(size_t cell);
    void applyCellPen(size_t cell);
    void placeSound(size_t cell);
    // The pens change cells only through these (Undo.cpp), so that the
    // stroke records every change.
    void setCell(size_t cell, int32_t value);
    void setSound(size_t cell, SoundNumber value);
    // An edit of the whole grid (Undo.cpp): begin ends any open stroke and
    // takes the state; keep records what changed since as one step.
    SongState beginEdit();
    void keepEdit(EditKind kind, const SongState& before);
    void applyStep(const UndoStep& step, bool forward);
    void say(const std::string& text);
    void startRunning();
    void stopRunning();
};
