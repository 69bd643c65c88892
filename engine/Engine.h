#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/SoundPage.h"
#include "engine/edit/Buttons.h"
#include "engine/edit/Cursor.h"
#include "engine/edit/EditedSong.h"
#include "engine/edit/History.h"
#include "engine/edit/MenuState.h"
#include "engine/edit/StatusLine.h"
#include "engine/mix/NoteSink.h"
#include "engine/mix/VoiceModel.h"
#include "engine/notes/NoteMaker.h"
#include "engine/song/Grid.h"
#include "engine/song/Pattern.h"
#include "engine/song/Song.h"
#include "engine/song/SongSettings.h"
#include "engine/song/SoundCell.h"
#include "engine/song/StartValues.h"
#include "engine/time/ClockFollower.h"
#include "engine/time/SampleClock.h"
#include "engine/time/TapTempo.h"
#include "engine/time/Transport.h"
#include "support/Result.h"

// What a button press asks of the frame's input handling.
enum class PressResult {
    NextEvent,     // go on with the next queued event
    EndInput,      // the frame's input ends; later events wait for the next frame
    Quit,          // the user leaves the program
    OpenLoadList,  // the input ends and the list of songs to load opens
    OpenSaveList,  // the same for saving
    OpenSoundPage, // the input ends, and the caller opens the sound page with the sample files
};

// The sequencer's behaviour without a screen or a mixer, driven by button
// events and by the frames of the audio stream: a coordinator of the
// transport (transport()), the menu's state (menu()), the song being edited
// with its pens and history (song()), and the cursor. Callers read the
// parts through their accessors and change them only through the
// coordinator's methods. What it decides
// to sound leaves it as note events, handed to the sink its caller gives;
// what it has to say goes to the status line the screen gives it.
class Engine {
public:
    // Empty grids and a new song's settings; the palette's sounds take the
    // numbers 1 to palette.size().
    Engine(const StartValues& start, std::vector<SoundCell> palette);

    // The transport. Starts the song from the pattern on the grid, which the
    // loop and a stop bring back; the first generation comes with the next
    // stepTo.
    void start();
    // Puts the pattern the run started from back on the grid.
    void stop();
    const Transport& transport() const { return transport_; }
    bool isRunning() const { return transport_.running(); }
    // Sets the transport's state or generation alone, without a start's or
    // a stop's restore: for building a state (a test, a benchmark).
    void setTransportState(TransportState state) { transport_.setState(state); }
    void setGeneration(uint32_t n) { transport_.setGeneration(n); }

    // The menu's state, and what the screen shows over the grid.
    const MenuState& menu() const { return menu_; }
    View view() const { return menu_.view(); }
    void setView(View view) { menu_.setView(view); }

    // The song's settings. The tempo in milliseconds, the loop mode and the
    // loop length are not bounded; the beats are (engine/edit/EditedSong.cpp).
    void setTempo(int32_t ms) { song_.settingsToChange().tempo = ms; }
    void setLoopMode(uint8_t flag) { song_.settingsToChange().loopMode = flag; }
    void setLoopLength(uint32_t n) { song_.settingsToChange().loopLength = n; }
    // Puts the song on the beat clock at `tenths` tenths of a beat a minute,
    // kept within 20.0 to 300.0; tempo() follows, rounded to the millisecond,
    // for readers that know only that. 0 goes back to tempo()'s clock.
    void setBpm(int32_t tenths) { song_.setBpm(tenths); }
    // Generations a beat, kept within 1 to 8; the song moves to the beat
    // clock at the tempo it has, so the beat stays as it was.
    void setStepsPerBeat(int32_t steps) { song_.setStepsPerBeat(steps); }
    // Percent of each pair of generations the first takes, kept within 50
    // (straight) to 75.
    void setSwing(int32_t percent) { song_.setSwing(percent); }
    // Whether a run plays the pattern on the grid as its first step (true)
    // or goes on to its first generation at once, the older order (false).
    void setPatternFirst(bool first) { transport_.setPatternFirst(first); }

    void setMenuItem(int32_t i) { menu_.setItem(i); }
    void setSelectedSound(uint32_t i) { selectedSound_ = i; }

    // Sets one cell or one cell's sound of the grid as it is now, outside
    // the history: for building a grid before it is played (a test, a
    // benchmark), not for the user's edits, which the pens make.
    void setCell(uint32_t row, uint32_t column, int32_t value) { song_.setCell(at(row, column), value); }
    void setSound(uint32_t row, uint32_t column, SoundNumber number) { song_.setSound(at(row, column), number); }
    void setStartCell(uint32_t row, uint32_t column, int32_t value) { song_.setStartCell(at(row, column), value); }
    // Puts the cursor on a cell without the pens drawing.
    void setCursor(uint32_t row, uint32_t column)
    {
        cursor_.setRow(static_cast<uint8_t>(row));
        cursor_.setColumn(static_cast<uint8_t>(column));
    }

    // Buttons (Input.cpp). The volume and ghosts' buttons are the screen's:
    // here they do nothing. frame is the stream's frame the press came at,
    // which times a tap of the tempo.
    PressResult press(Button button, uint64_t frame = 0);
    // In the menu releases are ignored, so a pen held there stays down.
    void release(Button button);
    // A tap of the tempo at frame (TapTempo): from the second tap of a run
    // on, the song's tempo follows the taps, the run one step of the
    // history, and the status line shows it.
    void tapTempo(uint64_t frame);

    // Stepping while stopped (Step.cpp): the grid shows one generation after
    // another of the pattern painted, each sounding with the next stepTo as
    // the run would play it. Forward wraps at the loop's end as the run
    // does; back recomputes from the painted pattern, and stops there with
    // the loop off or longer than longestWrapBack. Neither does anything
    // while running.
    void stepForward();
    void stepBack();
    // The longest loop whose last step back from the pattern reaches: each
    // generation before it is computed anew within one frame.
    static constexpr uint32_t longestWrapBack = 1024;
    // Stopped with a later generation than the painted pattern on the grid.
    bool stepped() const { return !isRunning() && transport_.generation() != 0; }
    // The pattern a run starts from: while running or stepped the start
    // pattern, otherwise the cells on the grid.
    const Grid<int32_t>& paintedPattern() const
    {
        return isRunning() || transport_.generation() != 0 ? song_.startPattern() : song_.cells();
    }
    // Per cell, the steps of a run from the painted pattern on which the
    // cell sounds under the song's trigger: bit k for step k + 1. The loop's
    // steps (no more than 32), or the first steps when the loop is off.
    std::vector<uint32_t> triggerLanes(uint32_t steps) const;
    // How many steps triggerLanes covers: the loop's length, at most 32, or
    // 16 with the loop off.
    uint32_t laneLength() const;
    // The generation after the one on the grid, as Life makes it.
    Grid<int32_t> upcomingGeneration() const;

    // Recording: while on, the cell pen's strokes made while running are
    // written into the start pattern too, so the loop keeps them.
    void setRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    void setTrigger(Trigger trigger) { song_.settingsToChange().trigger = trigger; }
    Trigger trigger() const { return song_.settings().trigger; }

    // Life (Advance.cpp).
    void nextGeneration();
    void advanceGeneration();  // one tick: the next generation or the loop restore

    // The sample clock (Advance.cpp), in frames of the audio stream: while
    // running, advances one generation when it is due at or before
    // `horizon`, the last frame whose sounds can still be queued in time,
    // and hands its notes to `sink`, stamped with the frame the generation
    // sounds at (transport().sampleClock().last(), every second step later
    // by the swing); the run's first step comes at once, at `horizon`: the
    // pattern on the grid when transport().patternFirst(), else its first
    // generation. An old song's tempo below 1 advances at every call.
    // Stopped, it plays at `horizon` the step a step button put on the grid.
    // Returns whether it played a step.
    bool stepTo(uint64_t horizon, NoteSink& sink);
    // The frame at which the next generation is due, its swing included;
    // meaningful while transport().sampleClock().running.
    uint64_t nextDue() const;
    // How long a generation lasts on the song's clock, or on the incoming
    // one while following it.
    SampleClock::Pace pace() const;
    // Frames a second of the audio stream the clock counts.
    uint32_t rate() const { return transport_.rate(); }
    // The tempo in tenths of a beat a minute: the beat clock's, or what
    // tempo()'s milliseconds come to at stepsPerBeat(), rounded.
    int32_t bpm() const { return song_.bpm(); }
    int32_t stepsPerBeat() const { return song_.settings().stepsPerBeat; }
    int32_t swing() const { return song_.settings().swing; }
    // Where the step on the grid stands in its loop, from 0 (or counted
    // from the start when the loop is off).
    uint32_t stepInLoop() const { return transport_.stepIndexOf(transport_.generation(), song_.settings()); }

    // An incoming clock (engine/time/Following.cpp), once a pass of the
    // frame loop at frame `now`, after `follower` took what came: its Start
    // starts a run from the pattern on the grid as the start button does,
    // its Continue one as far into the song as the Song Position Pointer
    // (or the last Stop) puts it, its Stop stops it; each step is due at the
    // frame of its pulse, one every 24 / stepsPerBeat() pulses counted from
    // Start (the second of a pair later by the swing's share). Two seconds without a pulse and the song's own
    // tempo takes over; the song's bpm is never changed.
    void follow(ClockFollower& follower, uint64_t now);
    // Steps due before frame `before` that were not played, because the
    // frame loop stood still past them, are skipped silently: their
    // generations are computed and the loop's place moves on, so that the
    // song is where the time says it is, but nothing of them sounds late.
    void skipMissed(uint64_t before);

    // A session's beat clock shared with other programs (Session.cpp),
    // joined while link() is on; the menu switches it.
    void setLink(bool on) { link_ = on; }
    bool link() const { return link_; }
    // Once a pass of the frame loop at frame `now`, after session.observe:
    // joins or leaves the session as link() says, and while in it keeps the
    // tempo and the playing in step both ways (a change here goes to the
    // session, one there comes here; a session's start starts a run from the
    // painted pattern) and lands the steps on the session's grid.
    void followSession(SessionClock& session, uint64_t now);

    // Hands `sink` the generation's notes, all at `frame`, as NoteMaker makes
    // them for the voice model.
    void sendNotes(uint64_t frame, NoteSink& sink)
    {
        notes_.send(song_.song(), song_.previous(), birthsOnly(), frame, sink);
    }

    // The voice model the notes are made for; tracks unless set.
    void setVoiceModel(VoiceModel model) { notes_.setVoiceModel(model); }
    VoiceModel voiceModel() const { return notes_.voiceModel(); }

    // Plays one sound once at frame, as one living cell would: what the
    // sound page lets you hear after a change.
    void audition(SoundNumber number, uint64_t frame, NoteSink& sink) const
    {
        NoteMaker::audition(song_.song(), number, frame, sink);
    }

    // The sound page (SoundPageInput.cpp), whose presses the engine takes
    // while it is shown. A change is heard once while stopped and never
    // while running, where the next step plays the sound as it is then.
    const SoundPage& soundPage() const { return soundPage_; }
    // Puts the page's highlight on a row and a field, as a test builds it.
    void setSoundPagePlace(size_t row, int field)
    {
        soundPage_.row = row;
        soundPage_.field = field;
    }
    // The files of the samples folder the page's list offers (SampleFolder).
    void setSampleFiles(std::vector<std::string> files) { soundPage_.setFiles(std::move(files)); }
    // The number a file of the list is previewed under: one past the table,
    // where the caller puts previewSample()'s frames.
    SoundNumber previewNumber() const { return static_cast<SoundNumber>(soundTable().size() + 1); }
    // The list's highlighted file while the list is open, otherwise empty.
    std::string previewSample() const { return soundPage_.previewSample(); }
    // Hands sink, at frame, what the page asked to hear since the last call:
    // a sound changed, or the list's file as the row's sound would play it.
    void playAuditions(uint64_t frame, NoteSink& sink);
    // Gives one sound of the table another sample, as a step of the history.
    // Returns false when nothing changed: a number the table lacks, the
    // sample it has, or a sound of that colour and sample already in the
    // table, which the status line names.
    bool setSoundSample(SoundNumber number, const std::string& sample);

    // Gives one sound of the table its mix, as a step of the history, or
    // as part of the newest step with sameHold (History::fold); a number
    // the table lacks changes nothing (SongEdits.cpp).
    void setSoundMix(SoundNumber number, const SoundMix& mix, bool sameHold = false);

    // Undo (Undo.cpp). Each takes one step of the history back or makes it
    // again, and says so on the status line ("undo: clear cells", "nothing
    // to redo").
    // While running, the start pattern and the running cells change
    // together, as a stamp changes them, and the music goes on; what a step
    // changed in an earlier pass of the loop is gone with that pass.
    void undo();
    void redo();
    // Forgets every step: no undo goes back before this.
    void clearHistory() { song_.clearHistory(); }

    // From now on says what there is to say on status, which the caller
    // keeps alive and shows; null says nothing.
    void reportTo(StatusLine* status) { status_ = status; }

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

    // Patterns and the chain (Patterns.cpp). Chooses pattern n (1 to 16)
    // to edit and play: stopped at once; running at the end of the loop,
    // or at the next beat when n was already waiting. A choice while a
    // chain plays leaves the chain until the next start. Another number
    // does nothing.
    void choosePattern(uint32_t n);
    // Running: the run stops at the end of the loop, or at the next beat
    // when a stop was already waiting. Stopped it does nothing.
    void chooseStop();
    uint32_t pattern() const { return song_.pattern(); }
    // The pattern that waits for the loop's end, or 0.
    uint32_t queuedPattern() const { return queuedPattern_; }
    bool stopQueued() const { return queuedStop_; }
    // Whether the choice waiting comes at the next beat.
    bool queuedAtBeat() const { return queuedAtBeat_; }
    // The chain's place being played, from 1, or 0 when no chain plays.
    uint32_t chainPlace() const { return chained_ ? chainPlace_ + 1 : 0; }
    const std::vector<uint32_t>& chain() const { return song_.song().chain; }
    // The steps one pass through the chain takes, each pattern's loop once;
    // without a chain or a loop, the loop's length.
    uint64_t chainSteps() const;
    // Whether the song holds more than one pattern or a chain, or has been
    // shown another pattern than its first.
    bool patternsInUse() const
    {
        return !song_.song().patterns.empty() || !chain().empty() || pattern() != 1 || queuedPattern_ != 0;
    }
    // Whether a song loaded while running waits for the loop's end.
    bool songQueued() const { return queuedSong_.has_value(); }

    // Songs (SongEdits.cpp); a load and a stamp are steps of the history.
    // The song a save stores: while running the start pattern, which the
    // loop brings back, otherwise the cells as they are; the placed sounds;
    // the settings.
    Song makeSong() const;
    // Takes the song's cells as cells and start pattern, its sounds and
    // settings; the generation count starts over, and the transport's
    // state and the view stay. While running the song waits for the end of
    // the loop (the next bar with the loop off), where its first step
    // sounds as the next one, its swing pairs starting over there.
    void applySong(const Song& song);
    // Adds the pattern's living cells with its top-left corner at the cursor,
    // wrapping at the edges (and to the start pattern while running).
    // Fails with why the pattern does not fit; nothing changes then.
    Status stampPattern(const Pattern& pattern);

    // The sound a number refers to, or null.
    const SoundCell* sound(SoundNumber number) const;

    // What the engine holds, read-only.
    const EditedSong& song() const { return song_; }
    uint32_t rows() const { return song_.rows(); }
    uint32_t cols() const { return song_.cols(); }
    // The generation on the grid: 0 dead, 1 alive.
    const Grid<int32_t>& cells() const { return song_.cells(); }
    // The pattern a run started from, which the loop and a stop bring back.
    const Grid<int32_t>& startPattern() const { return song_.startPattern(); }
    const Grid<SoundNumber>& sounds() const { return song_.sounds(); }
    // What the numbers in sounds() refer to: the palette first, then the
    // sounds of the last song loaded that the palette does not hold.
    const std::vector<SoundCell>& soundTable() const { return song_.table(); }
    // Counts the changes of soundTable(), so that a caller knows when to
    // look its pictures and samples up again.
    uint32_t soundTableChanges() const { return song_.tableChanges(); }
    const std::vector<SoundCell>& palette() const { return song_.palette(); }
    const SongSettings& settings() const { return song_.settings(); }
    int32_t tempo() const { return song_.settings().tempo; }
    uint8_t loopMode() const { return song_.settings().loopMode; }
    uint32_t loopLength() const { return song_.settings().loopLength; }
    uint32_t selectedSound() const { return selectedSound_; }
    // The two pens outlive every change of the view; both start idle.
    int cellPen() const { return song_.cellPen(); }
    int soundPen() const { return song_.soundPen(); }
    const Cursor& cursor() const { return cursor_; }
    // The edits that can be undone and redone; empty at start.
    const History& history() const { return song_.history(); }

private:
    PressResult menuPress(Button button);
    PressResult soundPagePress(Button button);
    // Buttons 10 and 11 pressed together tap the tempo (Input.cpp).
    bool shoulderChord(Button button);
    PressResult patternPress(Button button);
    void moveCursor(Button button);
    size_t at(uint32_t row, uint32_t column) const { return size_t{row} * cols() + column; }
    size_t cursorCell() const { return at(cursor_.row, cursor_.column); }
    // What an edit needs of the transport, and what it changed of it back
    // (Undo.cpp).
    EditContext editContext() const;
    void settle(const EditContext& context);
    void say(const std::string& text);
    // Whether only the cells born since the generation before sound: under
    // the birth trigger, unless the grid holds the painted pattern.
    bool birthsOnly() const { return song_.settings().trigger == Trigger::Birth && !song_.patternShown(); }
    // Puts the painted pattern's generation n on the grid (Step.cpp).
    void showGeneration(uint32_t n);
    // A run an incoming Continue began steps into the song.
    void startFrom(uint64_t steps);
    // Undo, redo and the whole-grid edits of the cells leave the stepped
    // view for the painted pattern.
    void leaveStepped();

    // Where a choice or a chain changes the pattern (Patterns.cpp).
    bool turnDue() const;
    void takeTurn();
    uint32_t nextInChain();
    // The loop starts over from its first step on the pattern on the grid.
    void startOver();
    void clearQueue();
    // What this side and the session last agreed on (Session.cpp).
    struct SessionAgreed {
        bool joined = false;
        int32_t bpm = 0;
        bool running = false;
        bool playing = false;
    };
    void joinSession(SessionClock& session, uint64_t now);
    // Each returns whether it sent a change to the session.
    bool agreeTempo(SessionClock& session, const SessionTimeline& timeline, uint64_t now);
    bool agreePlaying(SessionClock& session, const SessionTimeline& timeline, uint64_t now);

    EditedSong song_;
    bool recording_ = false;
    bool link_ = false;
    SessionAgreed agreed_;
    bool patternShift_ = false;
    uint32_t queuedPattern_ = 0;
    bool queuedStop_ = false;
    bool queuedAtBeat_ = false;
    bool chained_ = false;
    uint32_t chainPlace_ = 0;
    std::optional<Song> queuedSong_;
    Transport transport_;
    MenuState menu_;
    uint32_t selectedSound_;
    Cursor cursor_;
    StatusLine* status_ = nullptr;
    NoteMaker notes_;
    SoundPage soundPage_;
    // What the page asked to hear, until playAuditions: noSound for nothing.
    SoundNumber audition_ = noSound;
    TapTempo taps_{AudioFormat::defaultRate};
    int shouldersHeld_ = 0;  // bit 0 button 10, bit 1 button 11
    uint32_t selectionBeforeShoulder_ = 0;
};
