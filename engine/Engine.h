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
#include "engine/SongSettings.h"
#include "engine/SoundCell.h"
#include "engine/StartValues.h"
#include "engine/VoiceModel.h"
#include "engine/VolumeRamp.h"
#include "support/Result.h"

enum Mode { Stopped = 0, Running = 1, Menu = 2 };
enum PenState { PenPaint = 1, PenErase = 2, PenIdle = 3 };

// What a button press asks of the frame's input handling.
enum class PressResult {
    NextEvent,     // go on with the next queued event
    EndInput,      // the frame's input ends; later events wait for the next frame
    Quit,          // the user leaves the program
    OpenLoadList,  // the input ends and the list of songs to load opens
    OpenSaveList,  // the same for saving
    OpenSoundPage, // the input ends and the sound page opens
};

// The sequencer's behaviour without a screen or a mixer: the song, the
// transport (mode, generation, the sample clock), the cursor, the pens, the
// menu and the history, driven by button events and by the frames of the
// audio stream. Callers read its state through the accessors and change it
// only through its methods. What it decides to sound leaves it as note
// events, handed to the sink its caller gives.
class Engine {
public:
    // Empty grids and a new song's settings; the palette's sounds take the
    // numbers 1 to palette.size().
    Engine(const StartValues& start, std::vector<SoundCell> palette);

    // The transport.
    // Starts the song from the pattern on the grid, which the loop and a
    // stop bring back; the first generation comes with the next stepTo.
    void start();
    // Puts the pattern the run started from back on the grid.
    void stop();
    // Running, or in the menu over a running grid.
    bool isRunning() const;
    void setMode(int32_t m);
    void setGeneration(uint32_t n) { generation_ = n; }

    // The song's settings; neither is bounded.
    void setTempo(int32_t ms) { song_.settings.tempo = ms; }
    void setLoopMode(uint8_t flag) { song_.settings.loopMode = flag; }
    void setLoopLength(uint32_t n) { song_.settings.loopLength = n; }

    void setMenuItem(int32_t i) { menuItem_ = i; }
    void setSelectedSound(uint32_t i) { selectedSound_ = i; }

    // Sets one cell or one cell's sound of the grid as it is now, outside
    // the history: for building a grid before it is played (a test, a
    // benchmark), not for the user's edits, which the pens make.
    void setCell(uint32_t row, uint32_t column, int32_t value) { song_.cells[row][column] = value; }
    void setSound(uint32_t row, uint32_t column, SoundNumber number) { song_.sounds[row][column] = number; }
    void setStartCell(uint32_t row, uint32_t column, int32_t value) { startPattern_[row][column] = value; }
    // Puts the cursor on a cell without the pens drawing.
    void setCursor(uint32_t row, uint32_t column)
    {
        cursor_.setRow(static_cast<uint8_t>(row));
        cursor_.setColumn(static_cast<uint8_t>(column));
    }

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
    // (sampleClock().last()); the run's first generation comes at once, at
    // horizon. A tempo below 1 advances at every call. Returns whether it
    // advanced.
    bool stepTo(uint64_t horizon, NoteSink& sink);
    // Hands sink the generation's notes, all at frame: with the classic
    // voices a note for every living cell that carries a sound, in scan
    // order; with the tracks one note for each sound that living cells
    // carry, by sound number, as the sound's mix sets it (Notes.cpp).
    void sendNotes(uint64_t frame, NoteSink& sink);

    // The voice model the notes are made for; tracks unless set.
    void setVoiceModel(VoiceModel model) { voiceModel_ = model; }
    VoiceModel voiceModel() const { return voiceModel_; }

    // The note of one sound that count living cells carry, as the tracks
    // play it: its level, raised by 1.5 dB for every doubling of the cells
    // up to +6 dB, its pan, tune and choke group. A muted sound, one left
    // out by another's solo, one at the lowest level and a number the
    // table lacks give a note of gain 0.
    NoteEvent trackNote(SoundNumber number, uint32_t count, uint32_t cell, uint64_t frame) const;
    // Plays one sound once at frame, as one living cell would: what the
    // sound page lets you hear after a change.
    void audition(SoundNumber number, uint64_t frame, NoteSink& sink) const;

    // Gives one sound of the table its mix, as a step of the history; a
    // number the table lacks changes nothing (SongEdits.cpp).
    void setSoundMix(SoundNumber number, const SoundMix& mix);

    // Undo (Undo.cpp). Each takes one step of the history back or makes it
    // again, and says so in note() ("undo: clear cells", "nothing to redo").
    // While running, the start pattern and the running cells change
    // together, as a stamp changes them, and the music goes on; what a step
    // changed in an earlier pass of the loop is gone with that pass.
    void undo();
    void redo();
    // Forgets every step: no undo goes back before this.
    void clearHistory() { history_ = History(); }

    // Shows text as the note().
    void say(const std::string& text);

    // Sets the volume, kept within 0 to fullVolume, with a note of the
    // level (Input.cpp); the volume buttons step it by one.
    void setVolume(int level);
    static constexpr int fullVolume = VolumeRamp::unity;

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
    // Fails with why the pattern does not fit; nothing changes then.
    Status stampPattern(const Pattern& pattern);

    // The sound a number refers to, or null.
    const SoundCell* sound(SoundNumber number) const;

    // What the engine holds, read-only.
    uint8_t patternNumber() const { return patternNumber_; }
    uint32_t rows() const { return static_cast<uint32_t>(song_.cells.rows); }
    uint32_t cols() const { return static_cast<uint32_t>(song_.cells.cols); }
    // The generation on the grid: 0 1 dead or alive.
    const Grid<int32_t>& cells() const { return song_.cells; }
    // The pattern a run started from, which the loop and a stop bring back.
    const Grid<int32_t>& startPattern() const { return startPattern_; }
    const Grid<SoundNumber>& sounds() const { return song_.sounds; }
    // What the numbers in sounds() refer to: the palette first, then the
    // sounds of the last song loaded that the palette does not hold.
    const std::vector<SoundCell>& soundTable() const { return song_.table; }
    // Counts the changes of soundTable(), so that a caller knows when to
    // look its pictures and samples up again.
    uint32_t soundTableChanges() const { return soundTableChanges_; }
    const std::vector<SoundCell>& palette() const { return palette_; }
    const SongSettings& settings() const { return song_.settings; }
    int32_t tempo() const { return song_.settings.tempo; }
    uint8_t loopMode() const { return song_.settings.loopMode; }
    uint32_t loopLength() const { return song_.settings.loopLength; }
    uint32_t generation() const { return generation_; }
    const SampleClock& sampleClock() const { return sampleClock_; }
    int32_t mode() const { return mode_; }
    int32_t previousMode() const { return previousMode_; }
    int32_t menuItem() const { return menuItem_; }
    uint32_t selectedSound() const { return selectedSound_; }
    // The two pens outlive every mode change; both start idle.
    int cellPen() const { return cellPen_; }
    int soundPen() const { return soundPen_; }
    const Cursor& cursor() const { return cursor_; }
    int volume() const { return volume_; }  // 0 silent to 8 full, as the buttons set it
    // The edits that can be undone and redone; empty at start.
    const History& history() const { return history_; }
    // What the last undo, redo or volume press had to say, and how many
    // such notes there have been: a new count is a new note to show.
    const std::string& note() const { return note_; }
    uint32_t noteCount() const { return noteCount_; }

private:
    // Everything an edit of the whole grid may change, taken before it.
    struct SongState {
        std::vector<int32_t> songCells;     // the start pattern while running, else the cells
        std::vector<int32_t> runningCells;  // the generation on the grid; empty while stopped
        std::vector<SoundNumber> sounds;
        std::vector<SoundCell> table;
        SongSettings settings;
    };

    void sendTrackNotes(uint64_t frame, NoteSink& sink);
    PressResult menuPress(int button);
    void moveCursor(int button);
    void applyPens(size_t cell);
    void applyCellPen(size_t cell);
    void placeSound(size_t cell);
    // The pens change cells only through these (Undo.cpp), so that the
    // stroke records every change.
    void strokeCell(size_t cell, int32_t value);
    void strokeSound(size_t cell, SoundNumber value);
    // An edit of the whole grid (Undo.cpp): begin ends any open stroke and
    // takes the state; keep records what changed since as one step.
    SongState beginEdit();
    void keepEdit(EditKind kind, const SongState& before);
    void applyStep(const UndoStep& step, bool forward);
    void setPreviousMode(int32_t m) { previousMode_ = m; }

    uint8_t patternNumber_;
    // The song as it sounds now: its cells are the generation on the grid.
    Song song_;
    Grid<int32_t> startPattern_;
    std::vector<SoundCell> palette_;
    uint32_t soundTableChanges_ = 0;
    uint32_t generation_ = 0;
    SampleClock sampleClock_;
    int32_t mode_ = Stopped;
    int32_t previousMode_ = Stopped;
    int32_t menuItem_ = 0;
    uint32_t selectedSound_;
    int cellPen_ = PenIdle;
    int soundPen_ = PenIdle;
    int volume_ = fullVolume;
    Cursor cursor_;
    History history_;
    std::string note_;
    uint32_t noteCount_ = 0;
    // The buffer of sendNotes, one place per cell, kept so that a generation
    // allocates nothing.
    std::vector<NoteEvent> notes_;
    VoiceModel voiceModel_ = VoiceModel::Tracks;
    // Per sound number, the living cells carrying it and the first of them,
    // kept for the same reason; place 0 counts the cells no note comes from.
    std::vector<uint32_t> soundCounts_;
    std::vector<uint32_t> firstCells_;
};
