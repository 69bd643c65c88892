#include <gtest/gtest.h>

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
        {SoundPage::Note, ButtonCellPen, 2, "40"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(SoundPage::fieldName(test.field)) + " x" + std::to_string(test.presses));
        Engine engine(testStart(), shippedPalette());
        SoundPage page;
        page.row = 2;
        pressTimes(page, engine, ButtonRight, test.field);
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
    EXPECT_EQ(page.field, SoundPage::Note);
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
