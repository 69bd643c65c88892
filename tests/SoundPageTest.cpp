#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngineReplay.h"
#include "engine/SoundPage.h"
#include "engine/edit/Buttons.h"

namespace {

// Presses and releases button on the page; the sound changed.
SoundNumber tap(SoundPage& page, Engine& engine, int button)
{
    const SoundNumber changed = page.press(engine, button);
    page.release(button);
    return changed;
}

// Taps button count times on the page, the sound changed by the last.
SoundNumber pressTimes(SoundPage& page, Engine& engine, int button, int count)
{
    SoundNumber changed = noSound;
    for (int i = 0; i < count; ++i)
        changed = tap(page, engine, button);
    return changed;
}

}  // namespace

// A scale starts on the sound's own MIDI note, which the note field then
// moves as the root; the channel stays the sound's. Without a scale again
// the mix is a plain one.
TEST(SoundPage, AScalesRootStartsOnTheSoundsNote)
{
    Engine engine(StartValues(), shippedPalette());
    SoundPage page;
    page.row = 2;
    page.field = SoundPage::Key;
    tap(page, engine, ButtonSoundPen);
    EXPECT_EQ(engine.soundTable()[2].mix.scaleRoot, 42);
    page.field = SoundPage::Note;
    pressTimes(page, engine, ButtonSoundPen, 3);
    EXPECT_EQ(SoundPage::valueText(engine.soundTable()[2], SoundPage::Note), "45");
    EXPECT_EQ(engine.soundTable()[2].midi(), (MidiNote{10, 42}));
    page.field = SoundPage::Key;
    tap(page, engine, ButtonCellPen);
    EXPECT_EQ(engine.soundTable()[2].mix, SoundMix());
}

// Left and right pick a field, 14 raises and 15 lowers it by its unit and
// stops at its ends; mute and solo turn over with either. Each field is
// shown as the page shows it.
TEST(SoundPage, ButtonsChangeEachFieldWithinItsRange)
{
    struct Case {
        int field;
        int button;
        int presses;
        const char* shown;
    };
    const Case cases[] = {
        {SoundPage::Level, ButtonSoundPen, 10, "+6dB"},  {SoundPage::Level, ButtonCellPen, 3, "-3dB"},
        {SoundPage::Level, ButtonCellPen, 80, "off"},    {SoundPage::Pan, ButtonSoundPen, 7, "R35"},
        {SoundPage::Pan, ButtonCellPen, 30, "L100"},     {SoundPage::Tune, ButtonSoundPen, 3, "+0.3"},
        {SoundPage::Tune, ButtonCellPen, 300, "-24.0"},  {SoundPage::Choke, ButtonSoundPen, 12, "8"},
        {SoundPage::Mute, ButtonSoundPen, 1, "M"},       {SoundPage::Mute, ButtonCellPen, 2, "-"},
        {SoundPage::Solo, ButtonCellPen, 1, "S"},        {SoundPage::Channel, ButtonSoundPen, 9, "16"},
        {SoundPage::Channel, ButtonCellPen, 12, "-"},    {SoundPage::Note, ButtonSoundPen, 100, "127"},
        {SoundPage::Note, ButtonCellPen, 2, "40"},       {SoundPage::Key, ButtonSoundPen, 3, "minor"},
        {SoundPage::Key, ButtonSoundPen, 30, "whole"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(SoundPage::fieldName(test.field)) + " x" + std::to_string(test.presses));
        Engine engine(testStart(), shippedPalette());
        SoundPage page;
        page.row = 2;
        pressTimes(page, engine, ButtonRight, test.field - SoundPage::Level);
        EXPECT_EQ(page.field, test.field);
        EXPECT_EQ(tap(page, engine, test.button), SoundNumber{3}) << "the sound to hear";
        pressTimes(page, engine, test.button, test.presses - 1);
        EXPECT_EQ(SoundPage::valueText(engine.soundTable()[2], test.field), test.shown);
        for (size_t k = 0; k < engine.soundTable().size(); ++k) {
            if (k != 2) {
                EXPECT_EQ(engine.soundTable()[k].mix, SoundMix()) << "only the row's sound changes";
            }
        }
    }
    // At an end a press changes nothing and asks for nothing to be heard.
    Engine engine(testStart(), shippedPalette());
    SoundPage page;
    page.field = SoundPage::Choke;
    EXPECT_EQ(page.press(engine, ButtonCellPen), noSound);
    EXPECT_EQ(engine.history().undoCount(), 0u);
}

// Rows and fields wrap; every change is a step that undo takes back, the
// whole mix as it was.
TEST(SoundPage, MovesWrapAndEveryChangeIsAnUndoStep)
{
    Engine engine(testStart(), shippedPalette());
    StatusLine status;
    engine.reportTo(&status);
    SoundPage page;
    page.press(engine, ButtonUp);
    EXPECT_EQ(page.row, engine.soundTable().size() - 1);
    page.press(engine, ButtonDown);
    EXPECT_EQ(page.row, 0u);
    page.press(engine, ButtonLeft);
    EXPECT_EQ(page.field, SoundPage::Sample) << "the sample stands left of the level";
    page.press(engine, ButtonLeft);
    EXPECT_EQ(page.field, SoundPage::Note);
    page.press(engine, ButtonRight);
    page.press(engine, ButtonRight);
    EXPECT_EQ(page.field, SoundPage::Level);

    pressTimes(page, engine, ButtonCellPen, 4);
    page.press(engine, ButtonRight);
    pressTimes(page, engine, ButtonSoundPen, 2);
    EXPECT_EQ(engine.history().undoCount(), 6u);
    EXPECT_EQ(engine.soundTable()[0].mix.level, -4);
    EXPECT_EQ(engine.soundTable()[0].mix.pan, 10);
    engine.undo();
    EXPECT_EQ(status.text(), "undo: sound setting");
    EXPECT_EQ(engine.soundTable()[0].mix.pan, 5);
    for (int i = 0; i < 5; ++i)
        engine.undo();
    EXPECT_EQ(engine.soundTable()[0].mix, SoundMix());
    engine.redo();
    EXPECT_EQ(engine.soundTable()[0].mix.level, -1);
}

// A held key's repeats (presses before its release) change the value on,
// as one step of the history, so that a hold of seconds still leaves the
// edits before it within undo's reach; mute and solo turn over once per
// hold, not at every repeat.
TEST(SoundPage, AHeldKeyIsOneStepAndSwitchesDoNotRepeat)
{
    Engine engine(testStart(), shippedPalette());
    StatusLine status;
    engine.reportTo(&status);
    engine.press(ButtonCellPen);
    engine.release(ButtonCellPen);
    SoundPage page;
    page.row = 1;
    for (int repeat = 0; repeat < 107; ++repeat)
        page.press(engine, ButtonCellPen);
    page.release(ButtonCellPen);
    EXPECT_EQ(engine.soundTable()[1].mix.level, SoundMix::levelOff);
    EXPECT_EQ(engine.history().undoCount(), 2u) << "the cell painted, then the hold";
    engine.undo();
    EXPECT_EQ(engine.soundTable()[1].mix, SoundMix());
    EXPECT_EQ(status.text(), "undo: sound setting");
    engine.undo();
    EXPECT_EQ(status.text(), "undo: pen stroke");

    // A new hold is a new step, also when it goes on from where the last stopped.
    tap(page, engine, ButtonSoundPen);
    tap(page, engine, ButtonSoundPen);
    EXPECT_EQ(engine.history().undoCount(), 2u);

    for (int field : {SoundPage::Mute, SoundPage::Solo}) {
        SCOPED_TRACE(SoundPage::fieldName(field));
        Engine fresh(testStart(), shippedPalette());
        SoundPage switches;
        switches.field = field;
        EXPECT_EQ(switches.press(fresh, ButtonSoundPen), SoundNumber{1});
        for (int repeat = 0; repeat < 5; ++repeat)
            EXPECT_EQ(switches.press(fresh, ButtonSoundPen), noSound) << "nothing to hear";
        switches.release(ButtonSoundPen);
        EXPECT_EQ(SoundPage::valueText(fresh.soundTable()[0], field), field == SoundPage::Mute ? "M" : "S");
        EXPECT_EQ(fresh.history().undoCount(), 1u);
        tap(switches, fresh, ButtonCellPen);
        EXPECT_EQ(SoundPage::valueText(fresh.soundTable()[0], field), "-");
    }
}

// The MIDI fields start at the sample's default (the hat: channel 10, note
// 42); a change is an undo step, and a change back to the default leaves
// the mix as it was, so the song stores nothing for it.
TEST(SoundPage, MidiFieldsStartAtTheSamplesDefault)
{
    Engine engine(testStart(), shippedPalette());
    SoundPage page;
    page.row = 2;
    page.field = SoundPage::Channel;
    EXPECT_EQ(SoundPage::valueText(engine.soundTable()[2], SoundPage::Channel), "10");
    EXPECT_EQ(SoundPage::valueText(engine.soundTable()[2], SoundPage::Note), "42");
    EXPECT_EQ(page.press(engine, ButtonCellPen), SoundNumber{3});
    EXPECT_TRUE(engine.soundTable()[2].midi() == (MidiNote{9, 42}));
    EXPECT_EQ(page.press(engine, ButtonSoundPen), SoundNumber{3});
    EXPECT_EQ(engine.soundTable()[2].mix, SoundMix());
    EXPECT_EQ(engine.history().undoCount(), 2u);
    engine.undo();
    EXPECT_TRUE(engine.soundTable()[2].midi() == (MidiNote{9, 42}));
}

namespace {

// The samples folder as the screen lists it: the shipped eight, then a kit
// in a subfolder.
std::vector<std::string> sampleFiles()
{
    std::vector<std::string> files;
    for (const SoundCell& sound : shippedPalette())
        files.push_back(sound.sample);
    files.push_back("kit/rim.wav");
    files.push_back("kit/snare.wav");
    return files;
}

// An engine with a block of four kicks, which sounds at every step, driven
// by replayed buttons, with the sample files offered to its sound page.
struct PageSession {
    PageSession()
    {
        engine.reportTo(&status);
        engine.setSampleFiles(sampleFiles());
        for (uint32_t cell : {0u, 1u, 40u, 41u}) {
            engine.setCell(5 + cell / 40, 5 + cell % 40, 1);
            engine.setSound(5 + cell / 40, 5 + cell % 40, 1);
        }
    }
    // As the screen does for "sounds ..." in the menu.
    void openPage()
    {
        replay.tap(ButtonMenu);
        engine.setMenuItem(12);
        replay.tap(ButtonStartStop);
        engine.setView(View::SoundPage);
    }
    void taps(int button, int count)
    {
        for (int i = 0; i < count; ++i)
            replay.tap(button);
    }

    Engine engine{StartValues(), shippedPalette()};
    StatusLine status;
    EngineReplay replay{engine, 10};
};

}  // namespace

// The sample's field opens the list on the row's own file; activating takes
// the highlighted one for the row's sound, colour and mix kept, as one step
// that undo takes back; the menu button leaves the list with nothing taken.
TEST(SoundPageList, AChoiceReplacesTheRowsSampleAsOneUndoStep)
{
    PageSession session;
    Engine& engine = session.engine;
    session.openPage();
    session.taps(ButtonDown, 2);
    session.replay.tap(ButtonLeft);
    session.replay.tap(ButtonSoundPen);
    ASSERT_TRUE(engine.soundPage().browsing());
    EXPECT_EQ(engine.previewSample(), "3-hat.wav");
    session.taps(ButtonDown, 7);
    EXPECT_EQ(engine.previewSample(), "kit/snare.wav");
    session.replay.tap(ButtonStartStop);
    EXPECT_FALSE(engine.soundPage().browsing());
    const SoundCell chosen = engine.soundTable()[2];
    EXPECT_EQ(chosen.sample, "kit/snare.wav");
    EXPECT_EQ(chosen.color, shippedPalette()[2].color);
    EXPECT_EQ(engine.history().undoCount(), 1u);
    EXPECT_EQ(engine.soundTable().size(), paletteSize) << "the palette's rows are still the palette";

    session.replay.tap(ButtonCellPen);
    session.replay.tap(ButtonDown);
    session.replay.tap(ButtonMenu);
    EXPECT_FALSE(engine.soundPage().browsing());
    EXPECT_EQ(engine.view(), View::SoundPage);
    EXPECT_EQ(engine.soundTable()[2].sample, "kit/snare.wav") << "left without a choice";

    session.taps(ButtonMenu, 2);
    ASSERT_EQ(engine.view(), View::Grid);
    session.replay.tap(ButtonUndo);
    EXPECT_EQ(session.status.text(), "undo: sound sample");
    EXPECT_EQ(engine.soundTable()[2], shippedPalette()[2]);
    session.replay.tap(ButtonRedo);
    EXPECT_EQ(engine.soundTable()[2], chosen);
    const Song saved = engine.makeSong();
    EXPECT_NE(std::find(saved.table.begin(), saved.table.end(), chosen), saved.table.end()) << "a save keeps it";
}

// A colour and a sample name one sound: a choice that would give the table
// a second sound of the same pair is refused, and the status line says
// which sound has it.
TEST(SoundPageList, AChoiceNeverDoublesASound)
{
    PageSession session;
    Engine& engine = session.engine;
    Song song;
    song.table.push_back(SoundCell{shippedPalette()[0].color, "kit/rim.wav"});
    engine.applySong(song);
    engine.clearHistory();
    session.openPage();
    session.replay.tap(ButtonLeft);
    session.replay.tap(ButtonStartStop);
    session.taps(ButtonDown, 8);
    ASSERT_EQ(engine.previewSample(), "kit/rim.wav");
    session.replay.tap(ButtonSelect);
    EXPECT_EQ(engine.soundTable()[0], shippedPalette()[0]);
    EXPECT_EQ(engine.history().undoCount(), 0u);
    EXPECT_EQ(session.status.text(), "sound 9 has this colour and sample");
}

// Stopped, every change is heard once at once: each file the list's
// highlight reaches (under the number after the table's, with the row's
// mix), the file taken, each level changed. Running, none is: the music's
// next step plays the sound as it is then.
TEST(SoundPageList, HeardAtOnceWhileStoppedAndNeverWhileRunning)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        PageSession session;
        Engine& engine = session.engine;
        if (running)
            session.replay.tap(ButtonStartStop);
        session.openPage();
        session.taps(ButtonCellPen, 10);
        session.replay.tap(ButtonLeft);
        session.replay.tap(ButtonSoundPen);
        session.taps(ButtonDown, 3);
        session.replay.tap(ButtonStartStop);
        session.replay.runUntil(session.replay.now + 500);
        ASSERT_EQ(engine.soundTable()[0].sample, "4-clap.wav");
        ASSERT_EQ(engine.soundTable()[0].mix.level, -10);

        const std::vector<NoteEvent>& heard = session.replay.auditions.notes;
        ASSERT_EQ(heard.size(), running ? 0u : 14u);
        if (running) {
            // The kicks' last step played them 10 dB below their first.
            const std::vector<NoteEvent>& played = session.replay.recorder.notes;
            ASSERT_FALSE(played.empty());
            EXPECT_NEAR(played.back().gain / played.front().gain, 0.316, 0.01);
            continue;
        }
        EXPECT_TRUE(session.replay.recorder.notes.empty()) << "stopped, no step plays";
        for (size_t k = 0; k < heard.size(); ++k) {
            const bool preview = k >= 10 && k < 13;
            EXPECT_EQ(heard[k].sound, preview ? engine.previewNumber() : SoundNumber{1}) << k;
            EXPECT_NEAR(heard[k].gain, k < 10 ? std::pow(10.0, -(k + 1.0) / 20) : 0.316, 0.01) << k;
            if (k > 0) {
                EXPECT_GT(heard[k].frame, heard[k - 1].frame) << "one press a frame, each heard at its own";
            }
        }
    }
}
