#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AudioCapture.h"
#include "CapturedSequencerWorld.h"

namespace {

struct Levels {
    double peakDb = -INFINITY;  // dBFS
    double rmsDb = -INFINITY;   // dBFS, over the whole capture
    size_t fullScale = 0;       // samples the mixer had to clip
};

Levels measure(const std::vector<int16_t>& samples)
{
    Levels levels;
    int peak = 0;
    double sumOfSquares = 0;
    for (int16_t sample : samples) {
        const int magnitude = std::abs(static_cast<int>(sample));
        peak = std::max(peak, magnitude);
        sumOfSquares += static_cast<double>(sample) * sample;
        levels.fullScale += magnitude >= 32767;
    }
    if (peak > 0) {
        levels.peakDb = 20 * std::log10(peak / 32768.0);
        levels.rmsDb = 20 * std::log10(std::sqrt(sumOfSquares / samples.size()) / 32768.0);
    }
    return levels;
}

// The shipped samples play at the mixer's full volume, so the headroom for
// several at once must be in the samples. Each case runs the program's
// sequencer in real time, as the frame loop would, on audio captured from
// the mixer.
class MixTest : public CapturedSequencerWorld {
protected:
    Levels runFor(Uint32 milliseconds, const char* title)
    {
        Sequencer& s = *sequencer;
        pushButton(13);  // start
        EXPECT_EQ(s.handleInput(), 0);
        EXPECT_EQ(s.mode, Running);
        s.timer.start();
        const Uint32 begin = SDL_GetTicks();
        while (SDL_GetTicks() - begin < milliseconds) {
            s.step();
            SDL_Delay(1);
        }
        Mix_CloseAudio();
        const Levels levels = measure(readCapturedAudio(capturePath));
        std::printf("%s: peak %.2f dBFS, RMS %.2f dBFS, %zu full-scale samples\n", title, levels.peakDb,
                    levels.rmsDb, levels.fullScale);
        return levels;
    }
};

// The first minute of the README: a blinker whose three cells carry the
// first sample, the kick, so that three kicks start together every other
// generation.
TEST_F(MixTest, BlinkerOnThreeKicksStaysBelowFullScale)
{
    Sequencer& s = *sequencer;
    for (uint32_t col = 9; col <= 11; ++col) {
        s.cells[10][col] = 1;
        s.sounds[10][col] = s.palette[0];
        s.sounds[10][col].active = 1;
    }
    const Levels levels = runFor(3000, "blinker on three kicks");
    EXPECT_EQ(levels.fullScale, 0u);
    EXPECT_GT(levels.peakDb, -8.0) << "quieter than the mix needs";
}

// "randomize cells" then "randomize sounds" straight after start, at tempo
// 200: the layouts are the same in every run, since rand is never seeded,
// and every generation more cells trigger than the mixer has channels.
TEST_F(MixTest, BusyRandomGridStaysBelowFullScale)
{
    Sequencer& s = *sequencer;
    s.randomizeCells();
    s.randomizeSounds();
    const Levels levels = runFor(10000, "busy random grid");
    EXPECT_EQ(levels.fullScale, 0u);
    EXPECT_GT(levels.peakDb, -6.0) << "quieter than the mix needs";
}

}  // namespace
