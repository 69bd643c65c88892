#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SequencerWorld.h"

namespace {

using SequencerConstruction = SequencerWorld;
using SequencerFrameLoop = SequencerWorld;

TEST_F(SequencerConstruction, StartsEmptyAndStopped)
{
    const Sequencer& s = *sequencer;
    for (int32_t cell : s.cells.data)
        ASSERT_EQ(cell, 0);
    for (int32_t cell : s.savedCells.data)
        ASSERT_EQ(cell, 0);
    for (const SoundCell& sound : s.sounds.data) {
        ASSERT_EQ(sound.active, 0);
        ASSERT_EQ(sound.color, "");
        ASSERT_EQ(sound.sample, "");
    }
    EXPECT_EQ(s.cells.data.size(), 26u * 40u);
    EXPECT_EQ(s.cursor.column, 0);
    EXPECT_EQ(s.cursor.row, 0);
    EXPECT_EQ(s.mode, Stopped);
    EXPECT_EQ(s.previousMode, Stopped);
    EXPECT_EQ(s.menuItem, 0);
    EXPECT_EQ(s.generation, 0u);
    EXPECT_EQ(s.loopMode, 1);
    EXPECT_EQ(s.loopLength, 8u);
    EXPECT_EQ(s.tempo, 200);
    EXPECT_EQ(s.selectedSound, 0u);

    const std::vector<std::string> samples = sampleNames(*soundBank);
    ASSERT_GE(samples.size(), 8u);
    ASSERT_EQ(s.palette.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(s.palette[k].active, 0);
        EXPECT_EQ(s.palette[k].color, "color0" + std::to_string(k + 1));
        EXPECT_EQ(s.palette[k].sample, samples[k]);
    }

    SDL_Surface* panel = display->image("pattern_menu");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->flags & SDL_SRCALPHA);
    EXPECT_EQ(panel->format->alpha, config->getInt("menu.a") & 0xFF);

    // The number is printed as a number, even though it is stored in a byte.
    testing::internal::CaptureStdout();
    Sequencer another(*display, fontHandle, *soundBank, *settings, 65, 26, 40, 1, 8, 200, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pattern 65 created.\n");
}

// With fewer than eight names an entry starts over from the first name,
// separately for pictures and samples; with none its names stay empty, so it
// draws and plays nothing.
TEST_F(SequencerConstruction, PaletteFromFewerThanEightNames)
{
    struct Restore {
        ~Restore()
        {
            bank.chunks = chunks;
            shown.colorImages = colors;
        }
        SoundBank& bank;
        Display& shown;
        std::map<std::string, Mix_Chunk*> chunks;
        std::map<std::string, SDL_Surface*> colors;
    } restore{*soundBank, *display, soundBank->chunks, display->colorImages};

    // Byte order: the capital letter first, whatever the order of loading.
    soundBank->chunks = {{"kick.wav", nullptr}, {"hat.wav", nullptr}, {"Snare.wav", nullptr}};
    display->colorImages.erase(display->colorImages.find("color06"), display->colorImages.end());
    const char* samples[] = {"Snare.wav", "hat.wav", "kick.wav"};
    testing::internal::CaptureStdout();
    Sequencer fewer(*display, fontHandle, *soundBank, *settings, 0, 26, 40, 1, 8, 200, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(fewer.palette.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(fewer.palette[k].color, "color0" + std::to_string(k % 5 + 1)) << k;
        EXPECT_EQ(fewer.palette[k].sample, samples[k % 3]) << k;
    }

    soundBank->chunks.clear();
    display->colorImages.clear();
    testing::internal::CaptureStdout();
    Sequencer none(*display, fontHandle, *soundBank, *settings, 0, 26, 40, 1, 8, 200, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(none.palette.size(), 8u);
    for (const SoundCell& entry : none.palette) {
        EXPECT_EQ(entry.color, "");
        EXPECT_EQ(entry.sample, "");
    }
    none.cells[0][0] = 1;
    none.sounds[0][0] = none.palette[0];
    none.sounds[0][0].active = 1;
    none.playSounds();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// Drives the whole frame loop with queued presses that each end a frame's
// input (none does in Stopped), then a quit. With a negative tempo every
// frame that steps advances one generation.
TEST_F(SequencerFrameLoop, StepsWhileRunningAndBehindTheMenuOverARunningSequence)
{
    struct Case {
        const char* name;
        int32_t mode;
        int32_t previousMode;
        uint32_t generations;
    };
    const Case cases[] = {
        {"running", Running, Stopped, 3},
        {"stopped", Stopped, Running, 0},
        {"menu over running", Menu, Running, 3},
        {"menu over stopped", Menu, Stopped, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Sequencer& s = *sequencer;
        s.mode = test.mode;
        s.previousMode = test.previousMode;
        s.setMenuItem(7);  // "load preset ...": buttons 14 and 15 change nothing there
        s.setLoopMode(0);
        s.setTempo(-1);
        s.setGeneration(0);
        for (int frame = 0; frame < 3; ++frame)
            pushButton(14);
        pushButton(9);
        EXPECT_EQ(s.run(), 1);
        EXPECT_EQ(s.generation, test.generations);
        EXPECT_EQ(s.mode, test.mode);
    }
}

// "frame.delay" sleeps that long after every frame shown; a busy machine can
// only make the frames longer, never shorter.
TEST_F(SequencerFrameLoop, SleepsTheConfiguredDelayAfterEveryFrame)
{
    settings->frameDelay = 20;
    Sequencer& s = *sequencer;
    s.mode = Menu;
    s.setMenuItem(7);
    for (int frame = 0; frame < 5; ++frame)
        pushButton(14);
    pushButton(9);
    const Uint32 start = SDL_GetTicks();
    EXPECT_EQ(s.run(), 1);
    EXPECT_GE(SDL_GetTicks() - start, 5u * 20u);
}

}  // namespace
