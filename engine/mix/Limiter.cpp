#include "engine/mix/Limiter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/mix/AudioFormat.h"

namespace {

// index % window for an index below twice the window, without a division
// on every frame.
uint32_t wrapped(uint32_t index, uint32_t window)
{
    return index < window ? index : index - window;
}

}  // namespace

Limiter::Limiter(uint32_t rate)
    : lookahead_(std::min(rate * 4 / 1000, longestLookahead)), recentSum(lookahead_),
      release(1.0f - std::exp(-1.0f / (releaseSeconds * static_cast<float>(rate))))
{
    for (float& gain : recent)
        gain = 1.0f;
}

// A frame going out was taken in lookahead frames ago. Its gain is the mean
// of the envelope over the lookahead frames since, and each of those is at
// most the smallest gain needed over the lookahead + 1 frames before it,
// which all cover the frame going out: so its gain never lets it pass the
// ceiling, and the mean turns every drop into a ramp of lookahead frames.
// The gains are worked out frame by frame first, then applied to a run of
// the delay that does not wrap round, several values at a time.
void Limiter::process(const float* mix, int16_t* out, uint32_t frames)
{
    float gains[longestLookahead];
    while (frames > 0) {
        const uint32_t run = std::min(frames, lookahead_ - at);
        for (uint32_t f = 0; f < run; ++f, ++frame)
            gains[f] = nextGain(mix[2 * size_t{f}], mix[2 * size_t{f} + 1], at + f);
        applyGains(delayed + 2 * size_t{at}, mix, gains, out, run);
        at = at + run < lookahead_ ? at + run : 0;
        mix += 2 * size_t{run};
        out += 2 * size_t{run};
        frames -= run;
        framesDone += run;
    }
}

float Limiter::nextGain(float left, float right, uint32_t slot)
{
    const uint32_t lookahead = lookahead_;
    const uint32_t window = lookahead + 2;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    const float needed = peak > ceiling ? ceiling / peak : 1.0f;
    while (heldCount > 0 && held[wrapped(heldFirst + heldCount - 1, window)].gain >= needed)
        --heldCount;
    held[wrapped(heldFirst + heldCount, window)] = Held{frame, needed};
    ++heldCount;
    while (held[heldFirst].frame + lookahead + 1 <= frame) {
        heldFirst = wrapped(heldFirst + 1, window);
        --heldCount;
    }
    const float hold = held[heldFirst].gain;
    envelope = hold < envelope ? hold : envelope + (hold - envelope) * release;
    recentSum += double{envelope} - recent[slot];
    recent[slot] = envelope;
    const float gain = std::min(1.0f, static_cast<float>(recentSum / lookahead));
    lowestGain = std::min(lowestGain, gain);
    lastGain = gain;
    gainSum += gain;
    return gain;
}

// Each of the frames of slots times its gain, clipped at the ceiling and
// rounded half away from zero, goes out, and the frame of mix takes its
// slot; two frames at a time in the compilers' vector types.
void Limiter::applyGains(float* slots, const float* mix, const float* gains, int16_t* out, uint32_t frames)
{
    using Floats4 = float __attribute__((vector_size(16)));
    using Ints4 = int32_t __attribute__((vector_size(16)));
    uint32_t f = 0;
    for (; f + 2 <= frames; f += 2) {
        Floats4 values;
        std::memcpy(&values, slots + 2 * size_t{f}, sizeof values);
        values *= Floats4{gains[f], gains[f], gains[f + 1], gains[f + 1]};
        const Ints4 below = values < -ceiling;
        const Ints4 above = values > ceiling;
        Ints4 bits = Ints4(values);
        bits = (bits & ~(below | above)) | (Ints4(Floats4{} - ceiling) & below) | (Ints4(Floats4{} + ceiling) & above);
        // Half a step with the value's sign, then cut towards zero.
        const Ints4 half = (bits & INT32_MIN) | Ints4(Floats4{} + 0.5f);
        const Ints4 rounded = __builtin_convertvector(Floats4(bits) + Floats4(half), Ints4);
        for (int i = 0; i < 4; ++i)
            out[2 * size_t{f} + i] = static_cast<int16_t>(rounded[i]);
        std::memcpy(slots + 2 * size_t{f}, mix + 2 * size_t{f}, sizeof values);
    }
    for (; f < frames; ++f) {
        for (int channel = 0; channel < 2; ++channel) {
            float& slot = slots[2 * size_t{f} + channel];
            const float value = std::clamp(slot * gains[f], -ceiling, ceiling);
            slot = mix[2 * size_t{f} + channel];
            out[2 * size_t{f} + channel] = static_cast<int16_t>(value < 0 ? value - 0.5f : value + 0.5f);
        }
    }
}
