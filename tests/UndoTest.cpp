#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"
#include "engine/song/Pattern.h"
#include "engine/song/Song.h"

// Button sessions replayed through the engine alone, as the frame loop runs
// them: every kind of edit undone with button 8 and redone with button 18,
// stopped and running.

namespace {

// Sounds only songs bring, never the palette.
const SoundCell foreign{"color05", "gone.wav"};
const SoundCell otherForeign{"color02", "elsewhere.wav"};

// A song with living cells, palette sounds and one of its own, and settings
// away from the start values.
Song composedSong()
{
    Song song(26, 40);
    for (uint32_t c = 2; c < 30; c += 3)
        song.cells[4][c] = song.cells[5][c] = song.cells[6][c] = 1;  // ten blinkers
    song.cells[12][12] = song.cells[13][13] = song.cells[14][11] = song.cells[14][12] = song.cells[14][13] = 1;
    song.table = {shippedPalette()[0], foreign, shippedPalette()[4]};
    song.sounds[5][2] = 1;
    song.sounds[5][5] = 2;
    song.sounds[13][13] = 3;
    song.sounds[20][30] = 2;
    song.settings.tempo = 1000;
    song.settings.loopMode = 1;
    song.settings.loopLength = 6;
    return song;
}

// Another song, different in every part.
Song otherSong()
{
    Song song(26, 40);
    for (uint32_t r = 0; r < 26; r += 2)
        for (uint32_t c = 0; c < 40; c += 5)
            song.cells[r][c] = 1;
    song.table = {otherForeign, shippedPalette()[7]};
    song.sounds[0][0] = 1;
    song.sounds[2][5] = 2;
    song.settings.tempo = 900;
    song.settings.loopMode = 0;
    song.settings.loopLength = 3;
    return song;
}

// What undo must give back: the song as a save stores it, the generation
// on the grid, the sounds by what they play, the table and the settings.
struct State {
    std::vector<int32_t> songCells;
    std::vector<int32_t> shownCells;
    std::vector<SoundCell> sounds;
    std::vector<SoundCell> table;
    int32_t tempo;
    uint8_t loopMode;
    uint32_t loopLength;

    auto fields() const { return std::tie(songCells, shownCells, sounds, table, tempo, loopMode, loopLength); }
    bool operator==(const State& other) const { return fields() == other.fields(); }
    bool operator!=(const State& other) const { return !(*this == other); }
};

std::ostream& operator<<(std::ostream& out, const State& s)
{
    int song = 0;
    int shown = 0;
    int sounds = 0;
    for (size_t i = 0; i < s.songCells.size(); ++i) {
        song += s.songCells[i] != 0;
        shown += s.shownCells[i] != 0;
        sounds += s.sounds[i] != SoundCell{};
    }
    return out << song << " living in the song, " << shown << " on the grid, " << sounds << " sounds, "
               << s.table.size() << " in the table, tempo " << s.tempo << ", loop " << int{s.loopMode} << "/"
               << s.loopLength;
}

// Presses buttons the way a user does, through a replay of the frame loop.
class Session {
public:
    explicit Session(Engine& engine) : engine(engine), replay(engine) {}

    void tap(int button) { ASSERT_TRUE(replay.tap(button)); }

    void moveTo(int row, int column)
    {
        while (engine.cursor().row != row)
            tap(ButtonDown);
        while (engine.cursor().column != column)
            tap(ButtonRight);
    }

    // Holds pen from where the cursor is, moves right moves times, lets go.
    void stroke(int pen, int moves)
    {
        std::vector<ButtonEvent> events{{replay.now + 1, pen, true}};
        for (int k = 1; k <= moves; ++k) {
            events.push_back({replay.now + 1 + k, ButtonRight, true});
            events.push_back({replay.now + 1 + k, ButtonRight, false});
        }
        events.push_back({replay.now + 2 + moves, pen, false});
        ASSERT_TRUE(replay.replay(events));
    }

    // Opens the menu, activates entry and closes the menu again.
    void menuEntry(int entry)
    {
        tap(ButtonMenu);
        while (engine.menu().item() != entry)
            tap(ButtonDown);
        tap(ButtonStartStop);
        tap(ButtonMenu);
    }

    // Starts and waits for the first generation: the edits that follow
    // then have the whole tempo before the next.
    void start()
    {
        tap(ButtonStartStop);
        const uint32_t giveUp = replay.now + 5000;
        while (engine.transport().generation() == 0 && replay.now < giveUp)
            ASSERT_TRUE(replay.runUntil(replay.now + 1));
        ASSERT_EQ(engine.transport().generation(), 1u);
    }

    Engine& engine;
    EngineReplay replay;
};

class UndoTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::srand(1);
        engine.reportTo(&status);
        engine.applySong(composedSong());
        engine.clearHistory();  // the session starts with this song
    }

    State state() const
    {
        State s{engine.makeSong().cells.data, engine.cells().data, {}, engine.soundTable(),
                engine.tempo(), engine.loopMode(), engine.loopLength()};
        for (SoundNumber number : engine.sounds().data) {
            const SoundCell* sound = engine.sound(number);
            s.sounds.push_back(sound != nullptr ? *sound : SoundCell{});
        }
        return s;
    }

    Engine engine{testStart(), shippedPalette()};
    StatusLine status;
    Session session{engine};
};

struct EditCase {
    const char* name;
    const char* note;
    void (*edit)(Session&);
};

const EditCase edits[] = {
    {"cell pen", "pen stroke",
     [](Session& s) {
         s.moveTo(5, 1);
         s.stroke(ButtonCellPen, 6);  // over blinkers: a living first cell erases
     }},
    {"sound pen", "pen stroke",
     [](Session& s) {
         s.moveTo(13, 10);
         s.tap(ButtonNextSound);
         s.stroke(ButtonSoundPen, 8);
     }},
    {"both pens in one stroke", "pen stroke",
     [](Session& s) {
         s.moveTo(20, 2);
         const uint32_t at = s.replay.now;
         ASSERT_TRUE(s.replay.replay({{at + 1, ButtonCellPen, true},
                                      {at + 2, ButtonSoundPen, true},
                                      {at + 3, ButtonRight, true},
                                      {at + 3, ButtonRight, false},
                                      {at + 4, ButtonCellPen, false},
                                      {at + 5, ButtonRight, true},
                                      {at + 5, ButtonRight, false},
                                      {at + 6, ButtonSoundPen, false}}));
     }},
    {"clear cells", "clear cells", [](Session& s) { s.menuEntry(0); }},
    {"clear sounds", "clear sounds", [](Session& s) { s.menuEntry(1); }},
    {"randomize cells", "random cells", [](Session& s) { s.menuEntry(7); }},
    {"randomize sounds", "random sounds", [](Session& s) { s.menuEntry(8); }},
    {"load song", "load song", [](Session& s) { s.engine.applySong(otherSong()); }},
    {"stamp pattern", "stamp pattern",
     [](Session& s) {
         s.moveTo(12, 11);  // half over the glider already there
         ASSERT_EQ(s.engine.stampPattern(Pattern{4, 3, {1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0}}).error(), "");
     }},
};

}  // namespace

// Each edit, made stopped and running, is one step: button 8 gives back the
// state before it, button 18 the state after it, and the mode stays.
TEST_F(UndoTest, EveryEditIsOneStepUndoneAndRedoneStoppedAndRunning)
{
    for (bool running : {false, true}) {
        for (const EditCase& edit : edits) {
            // A song loaded while running waits for the loop's end
            // (SongPatternsTest); undoing it is tested stopped.
            if (running && std::string(edit.name) == "load song")
                continue;
            SCOPED_TRACE(testing::Message() << edit.name << (running ? " while running" : " while stopped"));
            engine.applySong(composedSong());
            engine.clearHistory();
            engine.setCursor(0, 0);
            if (running)
                session.start();
            const int32_t mode = modeOf(engine);
            const size_t played = session.replay.recorder.notes.size();
            const State before = state();
            edit.edit(session);
            const State after = state();
            ASSERT_NE(after, before) << "the edit changed nothing";

            session.tap(ButtonUndo);
            EXPECT_EQ(status.text(), std::string("undo: ") + edit.note);
            EXPECT_EQ(state(), before);
            session.tap(ButtonUndo);
            EXPECT_EQ(status.text(), "nothing to undo") << "more than one step";
            session.tap(ButtonRedo);
            EXPECT_EQ(status.text(), std::string("redo: ") + edit.note);
            EXPECT_EQ(state(), after);
            session.tap(ButtonRedo);
            EXPECT_EQ(status.text(), "nothing to redo");
            EXPECT_EQ(modeOf(engine), mode);
            EXPECT_EQ(session.replay.recorder.notes.size(), played) << "a generation passed during the edit";
            if (running)
                session.tap(ButtonStartStop);
        }
    }
}

TEST_F(UndoTest, TheHistoryStartsEmpty)
{
    Engine fresh(testStart(), shippedPalette());
    StatusLine freshStatus;
    fresh.reportTo(&freshStatus);
    Session at(fresh);
    at.tap(ButtonUndo);
    EXPECT_EQ(freshStatus.text(), "nothing to undo");
    at.tap(ButtonRedo);
    EXPECT_EQ(freshStatus.text(), "nothing to redo");
    EXPECT_EQ(freshStatus.count(), 2u) << "every press shows its note, also the same one again";
}

// A new edit after an undo drops what could be redone; an edit that changes
// nothing is no edit and keeps it.
TEST_F(UndoTest, ANewEditDropsTheStepsToRedo)
{
    session.menuEntry(1);  // clear sounds
    const State cleared = state();
    session.menuEntry(0);  // clear cells
    session.tap(ButtonUndo);
    session.menuEntry(1);  // the sounds are already gone
    session.tap(ButtonRedo);
    EXPECT_EQ(status.text(), "redo: clear cells");
    session.tap(ButtonUndo);
    EXPECT_EQ(state(), cleared);

    session.moveTo(0, 0);
    session.stroke(ButtonCellPen, 3);
    const State painted = state();
    session.tap(ButtonRedo);
    EXPECT_EQ(status.text(), "nothing to redo");
    EXPECT_EQ(state(), painted);
    session.tap(ButtonUndo);
    EXPECT_EQ(state(), cleared);
    session.tap(ButtonUndo);
    EXPECT_EQ(status.text(), "undo: clear sounds");
    session.tap(ButtonUndo);
    EXPECT_EQ(status.text(), "nothing to undo");
}

// Undo reaches back exactly History::depth steps, the oldest ones forgotten.
TEST_F(UndoTest, UndoReachesBackAHundredSteps)
{
    ASSERT_EQ(History::depth, 100u);
    std::vector<State> states{state()};
    for (int k = 0; k < 105; ++k) {
        session.moveTo(k % 26, k % 40);
        session.stroke(k % 2 == 0 ? ButtonCellPen : ButtonSoundPen, 0);
        states.push_back(state());
        ASSERT_NE(states[k + 1], states[k]) << "stroke " << k;
    }
    for (int k = 105; k > 5; --k) {
        session.tap(ButtonUndo);
        ASSERT_EQ(status.text(), "undo: pen stroke") << "undo " << 106 - k;
        ASSERT_EQ(state(), states[k - 1]) << "undo " << 106 - k;
    }
    session.tap(ButtonUndo);
    EXPECT_EQ(status.text(), "nothing to undo");
    EXPECT_EQ(state(), states[5]);
    for (int k = 0; k < 100; ++k)
        session.tap(ButtonRedo);
    EXPECT_EQ(state(), states[105]);
}

// A stroke held through the menu, where "clear cells" is chosen, ends
// before the clear and goes on as a stroke of its own after it; undone one
// by one, the steps give back each grid in turn.
TEST_F(UndoTest, AStrokeHeldThroughAnotherEditSplitsAroundIt)
{
    const State composed = state();
    session.moveTo(10, 0);
    const uint32_t at = session.replay.now;
    ASSERT_TRUE(session.replay.replay({{at + 1, ButtonCellPen, true}, {at + 2, ButtonRight, true}}));
    const State firstPart = state();
    session.menuEntry(0);
    const State cleared = state();
    ASSERT_TRUE(session.replay.replay({{at + 60, ButtonRight, true}, {at + 61, ButtonRight, true},
                                       {at + 62, ButtonCellPen, false}}));
    for (const State& expected : {cleared, firstPart, composed}) {
        session.tap(ButtonUndo);
        EXPECT_EQ(state(), expected);
    }
    EXPECT_EQ(status.text(), "undo: pen stroke");
}

// Undone, a song load brings back the old table of sounds (and tells the
// screen to look its pictures up again) and the settings it changed; a
// setting it left alone keeps what the user chose after it.
TEST_F(UndoTest, ALoadUndoneBringsBackTheTableAndTheSettingsItChanged)
{
    Song other = otherSong();
    other.settings.tempo = engine.tempo();
    const State composed = state();
    const uint32_t changes = engine.soundTableChanges();
    engine.applySong(other);
    ASSERT_NE(engine.soundTable(), composed.table);
    session.tap(ButtonMenu);
    while (engine.menu().item() != 4)
        session.tap(ButtonDown);
    session.tap(ButtonSoundPen);  // tempo up by one: a setting, not a step
    session.tap(ButtonMenu);
    const int32_t chosenTempo = engine.tempo();

    session.tap(ButtonUndo);
    EXPECT_EQ(status.text(), "undo: load song");
    EXPECT_EQ(engine.soundTable(), composed.table);
    EXPECT_GT(engine.soundTableChanges(), changes + 1);
    EXPECT_EQ(engine.loopMode(), composed.loopMode);
    EXPECT_EQ(engine.loopLength(), composed.loopLength);
    EXPECT_EQ(engine.tempo(), chosenTempo);
    State expected = composed;
    expected.tempo = chosenTempo;
    EXPECT_EQ(state(), expected);

    const uint32_t beforeRedo = engine.soundTableChanges();
    session.tap(ButtonRedo);
    EXPECT_EQ(engine.loopMode(), other.settings.loopMode);
    EXPECT_GT(engine.soundTableChanges(), beforeRedo);
    EXPECT_EQ(state().sounds[2 * 40 + 5], otherSong().table[1]);
}

// Undone while running, a clear brings the start pattern back into the
// loop, and the music goes on from the generation it had reached.
TEST_F(UndoTest, WhileRunningTheMusicGoesOnThroughUndo)
{
    session.start();
    const Grid<int32_t> startPattern = engine.startPattern();
    session.menuEntry(0);
    session.tap(ButtonUndo);
    EXPECT_EQ(modeOf(engine), Running);
    EXPECT_EQ(engine.startPattern().data, startPattern.data);
    const size_t played = session.replay.recorder.notes.size();
    const uint32_t generation = engine.transport().generation();
    ASSERT_TRUE(session.replay.runUntil(session.replay.now + 1001));
    EXPECT_EQ(engine.transport().generation(), generation + 1);
    EXPECT_GT(session.replay.recorder.notes.size(), played) << "the undone clear left the grid silent";
    // The loop restore puts back what undo gave back.
    while (engine.transport().generation() != 0)
        ASSERT_TRUE(session.replay.runUntil(session.replay.now + 100));
    EXPECT_EQ(engine.cells().data, startPattern.data);
}

// Cells painted while running belong to the generation on the grid, which a
// stop replaces with the start pattern; their undo then changes nothing,
// and the next one goes on to the step before.
TEST_F(UndoTest, APenStrokeWhileRunningIsGoneAfterTheStop)
{
    session.menuEntry(1);  // clear sounds
    session.start();
    session.moveTo(20, 20);
    session.stroke(ButtonCellPen, 4);
    EXPECT_EQ(engine.cells()[20][22], 1);
    EXPECT_EQ(engine.startPattern()[20][22], 0) << "a stroke while running is not part of the song";
    session.tap(ButtonStartStop);
    const State stopped = state();
    session.tap(ButtonUndo);
    EXPECT_EQ(status.text(), "undo: pen stroke");
    EXPECT_EQ(state(), stopped);
    session.tap(ButtonUndo);
    EXPECT_EQ(status.text(), "undo: clear sounds");
}

// The loop's restore replaces the generation on the grid just as a stop
// does: a pen stroke or "randomize cells" made in the pass before is gone
// with it, and neither its undo nor its redo changes the restored pattern.
TEST(UndoAfterRestore, AnEditOfThePassBeforeChangesNothing)
{
    const std::pair<const char*, void (*)(Engine&)> edits[] = {
        {"pen stroke",
         [](Engine& e) {
             e.setCursor(10, 10);  // the blinker's centre
             e.press(ButtonCellPen);
             e.release(ButtonCellPen);
         }},
        {"random cells", [](Engine& e) { e.randomizeCells(); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Engine engine(testStart(), shippedPalette());
        StatusLine status;
        engine.reportTo(&status);
        for (uint32_t c = 9; c <= 11; ++c)
            engine.setCell(10, c, 1);
        engine.setLoopLength(2);
        engine.start();
        engine.advanceGeneration();  // generation 1 of the loop
        edit(engine);
        engine.advanceGeneration();  // the restore
        ASSERT_EQ(engine.transport().generation(), 0u);
        const Grid<int32_t> restored = engine.cells();
        ASSERT_EQ(restored.data, engine.startPattern().data);

        engine.undo();
        EXPECT_EQ(status.text(), std::string("undo: ") + name);
        EXPECT_EQ(engine.cells().data, restored.data);
        engine.redo();
        EXPECT_EQ(status.text(), std::string("redo: ") + name);
        EXPECT_EQ(engine.cells().data, restored.data);
        engine.advanceGeneration();
        EXPECT_EQ(std::count(engine.cells().data.begin(), engine.cells().data.end(), 1), 3) << "a blinker still";
    }
}

namespace {

// A load that brings beats, steps per beat and swing is undone to the old
// song's clock, and redone to the loaded one.
TEST_F(UndoTest, ALoadUndoneBringsBackTheBeats)
{
    const SongSettings before = engine.settings();
    Song beats = otherSong();
    beats.settings.bpm = 1281;
    beats.settings.stepsPerBeat = 3;
    beats.settings.swing = 62;
    engine.applySong(beats);
    ASSERT_EQ(engine.settings(), beats.settings);

    session.tap(ButtonUndo);
    EXPECT_EQ(engine.settings(), before);
    session.tap(ButtonRedo);
    EXPECT_EQ(engine.settings(), beats.settings);
}

}  // namespace
