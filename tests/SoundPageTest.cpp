#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineReplay.h"
#include "engine/edit/Buttons.h"
#include "engine/SoundPage.h"

namespace {

// Presses button count times on the page, the sound changed by the last.
SoundNumber pressTimes(SoundPage& page, Engine& engine, int button, int count)
{
    SoundNumber changed = noSound;
    for (int i = 0; i < count; ++i)
        changed = page.press(engine, button);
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
        Engine engine(StartValues(), shippedPalette());
        SoundPage page;
        page.row = 2;
        pressTimes(page, engine, ButtonRight, test.field);
        EXPECT_EQ(page.field, test.field);
        EXPECT_EQ(page.press(engine, test.button), SoundNumber{3}) << "the sound to hear";
        pressTimes(page, engine, test.button, test.presses - 1);
        EXPECT_EQ(SoundPage::valueText(engine.soundTable()[2], test.field), test.shown);
        for (size_t k = 0; k < engine.soundTable().size(); ++k) {
            if (k != 2) {
                EXPECT_EQ(engine.soundTable()[k].mix, SoundMix()) << "only the row's sound changes";
            }
        }
    }
    // At an end a press changes nothing and asks for nothing to be heard.
    Engine engine(StartValues(), shippedPalette());
    SoundPage page;
    page.field = SoundPage::Choke;
    EXPECT_EQ(page.press(engine, ButtonCellPen), noSound);
    EXPECT_EQ(engine.history().undoCount(), 0u);
}

// Rows and fields wrap; every change is a step that undo takes back, the
// whole mix as it was.
TEST(SoundPage, MovesWrapAndEveryChangeIsAnUndoStep)
{
    Engine engine(StartValues(), shippedPalette());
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
    EXPECT_EQ(engine.note(), "undo: sound setting");
    EXPECT_EQ(engine.soundTable()[0].mix.pan, 5);
    for (int i = 0; i < 5; ++i)
        engine.undo();
    EXPECT_EQ(engine.soundTable()[0].mix, SoundMix());
    engine.redo();
    EXPECT_EQ(engine.soundTable()[0].mix.level, -1);
}

// The MIDI fields start at the sample's default (the hat: channel 10, note
// 42); a change is an undo step, and a change back to the default leaves
// the mix as it was, so the song stores nothing for it.
TEST(SoundPage, MidiFieldsStartAtTheSamplesDefault)
{
    Engine engine(StartValues(), shippedPalette());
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
