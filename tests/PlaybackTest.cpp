#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "AudioCapture.h"
#include "CapturedSequencerWorld.h"

namespace {

class PlaybackTest : public SequencerWorld {
protected:
    void placeSound(uint32_t row, uint32_t col, const std::string& sample)
    {
        SoundCell& sound = sequencer->sounds[row][col];
        sound.active = 1;
        sound.sample = sample;
    }
};

// The clock is set back by exactly the elapsed time instead of sleeping. A
// case is repeated when the millisecond clock moved during it.
TEST_F(PlaybackTest, StepAdvancesOnlyOnceMoreThanTempoHasPassed)
{
    struct Case {
        int32_t tempo;
        uint32_t elapsed;
        bool advances;
    };
    const Case cases[] = {
        {200, 199, false}, {200, 200, false}, {200, 201, true}, {200, 5000, true},
        {0, 0, false},     {0, 1, true},      {-1, 0, true},     {-250, 0, true},
    };
    Sequencer& s = *sequencer;
    s.setLoopMode(0);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "tempo " << test.tempo << ", elapsed " << test.elapsed);
        s.setTempo(test.tempo);
        Uint32 now = 0;
        uint32_t before = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            now = SDL_GetTicks();
            s.timer.started = true;
            s.timer.startTicks = now - test.elapsed;
            before = s.generation;
            EXPECT_EQ(s.step(), 0);
            if (SDL_GetTicks() == now)
                break;
        }
        // At most one generation per call, however late the call comes.
        EXPECT_EQ(s.generation, before + (test.advances ? 1 : 0));
        EXPECT_EQ(s.timer.startTicks, test.advances ? now : now - test.elapsed);
    }
}

// With the mixer idle and paused, twelve triggering cells fill the eight
// channels in scan order. Cells that must stay silent come first, so any of
// them playing would take channel 0 and shift every other cell.
TEST_F(PlaybackTest, FirstEightTriggeringCellsInScanOrderGetTheChannels)
{
    const std::vector<std::string> names = sampleNames(*soundBank);
    ASSERT_GE(names.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        ASSERT_NE(soundBank->chunks[names[k]], nullptr) << names[k];
    SDL_PauseAudio(1);

    placeSound(0, 5, names[0]);  // dead cell
    sequencer->cells[0][9] = 1;   // live cell without a sound
    sequencer->cells[1][2] = 2;   // not exactly 1
    placeSound(1, 2, names[0]);
    placeSound(1, 7, names[1]);  // sound left inactive
    sequencer->sounds[1][7].active = 0;
    sequencer->cells[1][7] = 1;

    // Cells 0 to 7 take the samples in reverse, 8 to 11 repeat the first four.
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t row = i < 6 ? 2 : 7;
        const uint32_t col = i < 6 ? i : 22 + i;
        const std::string name = names[i < 8 ? 7 - i : i - 8];
        sequencer->cells[row][col] = 1;
        placeSound(row, col, name);
        expected.push_back(name);
    }
    sequencer->playSounds();

    EXPECT_EQ(Mix_Playing(-1), 8);
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_TRUE(Mix_Playing(channel)) << channel;
        EXPECT_EQ(Mix_GetChunk(channel), soundBank->chunks[expected[channel]]) << channel;
    }
}

// Once every channel is busy the rest of the board plays nothing; a channel
// that frees up goes to the first triggering cell in scan order whose sample
// is loaded, and only one cell takes it.
TEST_F(PlaybackTest, FreedChannelGoesToTheNextTriggeringCellWithALoadedSample)
{
    const std::vector<std::string> names = sampleNames(*soundBank);
    ASSERT_GE(names.size(), 8u);
    SDL_PauseAudio(1);
    for (uint32_t row = 0; row < sequencer->rows; ++row) {
        sequencer->cells[row][row % 40] = 1;
        placeSound(row, row % 40, names[row % 8]);
    }
    sequencer->playSounds();
    ASSERT_EQ(Mix_Playing(-1), 8);

    Mix_HaltChannel(5);
    placeSound(0, 0, "not-loaded.wav");
    sequencer->playSounds();

    EXPECT_EQ(Mix_Playing(-1), 8);
    for (int channel = 0; channel < 8; ++channel) {
        const std::string& expected = names[channel == 5 ? 1 : channel];
        EXPECT_EQ(Mix_GetChunk(channel), soundBank->chunks[expected]) << channel;
    }
}

class CapturedPlaybackTest : public CapturedSequencerWorld {};

// A blinker on placed sounds, stepped at tempo 200 by hand as the frame
// loop would: the clicks in the captured audio come about 200 ms apart,
// across the advances that restore the loop too. The device works in
// buffers of about 23 ms, so the bounds are wide.
TEST_F(CapturedPlaybackTest, BlinkerSoundsOncePerGeneration)
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    ASSERT_EQ(frequency, 22050);
    ASSERT_EQ(format, AUDIO_S16LSB);
    ASSERT_EQ(channels, 2);

    // A 20 ms square-wave click in the mixer's own format, so that silence
    // between clicks is exact.
    std::vector<Sint16> click(2 * 441);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = (i / 2) % 50 < 25 ? 12000 : -12000;
    Mix_Chunk* chunk =
        Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(click.data()), static_cast<Uint32>(click.size() * 2));
    ASSERT_NE(chunk, nullptr);
    soundBank->chunks["click"] = chunk;

    Sequencer& s = *sequencer;
    for (uint32_t col = 9; col <= 11; ++col)
        s.cells[10][col] = 1;
    s.savedCells = s.cells;
    s.setLoopLength(3);  // a restore within the capture
    const std::pair<uint32_t, uint32_t> bothPhases[] = {{10, 9}, {10, 10}, {10, 11}, {9, 10}, {11, 10}};
    for (auto [row, col] : bothPhases) {
        s.sounds[row][col].active = 1;
        s.sounds[row][col].sample = "click";
    }

    s.timer.start();
    const Uint32 begin = SDL_GetTicks();
    while (SDL_GetTicks() - begin < 1300) {
        s.step();
        SDL_Delay(1);
    }
    Mix_CloseAudio();
    soundBank->chunks.erase("click");
    Mix_FreeChunk(chunk);

    const std::vector<double> found = findOnsets(readCapturedAudio(capturePath));
    ASSERT_GE(found.size(), 4u);
    std::vector<double> intervals;
    for (size_t i = 1; i < found.size(); ++i)
        intervals.push_back(found[i] - found[i - 1]);
    // The median, because the driver writes on a wall-clock pace: when its
    // thread is held up on a busy machine, one gap comes out short.
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    EXPECT_GE(median, 150);
    EXPECT_LE(median, 300);
}

}  // namespace
