/*
 * Scales a stereo stream by a fixed-point gain that moves in a straight line from the old level's
 * gain to the new one's. setLevel sets up the glide and apply advances it by one step a frame, so
 * both channels of a frame share one gain.
 */
#include "engine/mix/VolumeRamp.h"

#include <algorithm>

namespace {

// 65536 * 10^(-4 (8 - level) / 20), rounded.
constexpr int32_t gains[] = {0, 2609, 4135, 6554, 10387, 16462, 26090, 41350, 65536};

}  // namespace

int32_t VolumeRamp::gainOf(int level)
{
    return gains[std::clamp(level, 0, unity)];
}

void VolumeRamp::setLevel(int newLevel)
{
    newLevel = std::clamp(newLevel, 0, unity);
    if (newLevel == level)
        return;
    // Must come before to and glided change: a glide interrupted halfway then continues from the
    // gain it had reached.
    from = gainNow();
    to = gainOf(newLevel);
    glided = 0;
    level = newLevel;
}

void VolumeRamp::apply(int16_t* stream, uint32_t frames)
{
    if (glided >= rampFrames && to == gainOf(unity))
        return;
    for (uint32_t f = 0; f < frames; ++f) {
        const int64_t gain = gainNow();
        if (glided < rampFrames)
            ++glided;
        for (int channel = 0; channel < 2; ++channel) {
            int16_t& value = stream[2 * size_t{f} + channel];
            // Rounded to the nearest; below unity the result stays in range.
            value = static_cast<int16_t>((value * gain + 32768) >> 16);
        }
    }
}

int32_t VolumeRamp::gainNow() const
{
    if (glided >= rampFrames)
        return to;
    return from + static_cast<int32_t>(int64_t{to - from} * glided / rampFrames);
}
