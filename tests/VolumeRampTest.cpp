#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/mix/VolumeRamp.h"

namespace {

// Stereo frames of a loud, busy signal; both channels differ.
std::vector<int16_t> loudSignal(size_t frames)
{
    std::vector<int16_t> stream;
    for (size_t f = 0; f < frames; ++f) {
        stream.push_back(static_cast<int16_t>(f % 2 == 0 ? 32767 : -32768));
        stream.push_back(static_cast<int16_t>((f * 7919) % 65536 - 32768));
    }
    return stream;
}

// At level 8 the stream is the samples' own, bit for bit, also after a trip
// down and back once the glide back has ended.
TEST(VolumeRamp, UnityLeavesTheStreamUntouched)
{
    VolumeRamp volume;
    std::vector<int16_t> stream = loudSignal(1000);
    const std::vector<int16_t> original = stream;
    volume.apply(stream.data(), 1000);
    EXPECT_EQ(stream, original);

    volume.setLevel(3);
    std::vector<int16_t> down = loudSignal(1000);
    volume.apply(down.data(), 1000);
    volume.setLevel(VolumeRamp::unity);
    std::vector<int16_t> back = loudSignal(VolumeRamp::rampFrames);
    volume.apply(back.data(), VolumeRamp::rampFrames);
    stream = original;
    volume.apply(stream.data(), 1000);
    EXPECT_EQ(stream, original);
}

// Levels 1 to 8 lie 4 dB apart, 0 is silence, and a level outside 0..8
// counts as the nearest end.
TEST(VolumeRamp, LevelsAreFourDecibelsApartDownToSilence)
{
    for (int level = 1; level <= 8; ++level) {
        const double decibels = 20 * std::log10(VolumeRamp::gainOf(level) / 65536.0);
        EXPECT_NEAR(decibels, -4.0 * (8 - level), 0.01) << level;
    }
    EXPECT_EQ(VolumeRamp::gainOf(0), 0);
    EXPECT_EQ(VolumeRamp::gainOf(-3), 0);
    EXPECT_EQ(VolumeRamp::gainOf(12), 65536);

    VolumeRamp volume;
    volume.setLevel(0);
    std::vector<int16_t> stream = loudSignal(VolumeRamp::rampFrames + 100);
    volume.apply(stream.data(), VolumeRamp::rampFrames + 100);
    for (size_t i = 2 * VolumeRamp::rampFrames; i < stream.size(); ++i)
        ASSERT_EQ(stream[i], 0) << i;
}

// A change glides from the gain heard at that moment, even in the middle of
// another glide: on a constant full-scale signal no frame differs from the
// one before by more than one step of the glide, and each glide ends on its
// level's gain.
TEST(VolumeRamp, ChangeGlidesWithoutAStep)
{
    VolumeRamp volume;
    std::vector<int> heard;
    const int levels[] = {0, 8, 2, 5, 5, 1, 8};
    for (int level : levels) {
        volume.setLevel(level);
        // A new level every 100 frames: most glides are cut short.
        std::vector<int16_t> stream(2 * 100, 30000);
        volume.apply(stream.data(), 100);
        for (size_t f = 0; f < 100; ++f)
            heard.push_back(stream[2 * f]);
    }
    const int largestStep = 30000 / static_cast<int>(VolumeRamp::rampFrames) + 2;
    for (size_t f = 1; f < heard.size(); ++f)
        ASSERT_LE(std::abs(heard[f] - heard[f - 1]), largestStep) << f;

    std::vector<int16_t> settled(2 * VolumeRamp::rampFrames, 30000);
    volume.setLevel(6);
    volume.apply(settled.data(), VolumeRamp::rampFrames);
    std::vector<int16_t> after(2, 30000);
    volume.apply(after.data(), 1);
    EXPECT_EQ(after[0], (30000 * VolumeRamp::gainOf(6) + 32768) >> 16);
}

}  // namespace
