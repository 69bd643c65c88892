#include "engine/mix/Limiter.h"

#include <algorithm>
#include <cmath>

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
void Limiter::process(const float* mix, int16_t* out, uint32_t frames)
{
    const uint32_t lookahead = lookahead_;
    const uint32_t window = lookahead + 2;
    for (uint32_t f = 0; f < frames; ++f, ++frame) {
        const float left = mix[2 * size_t{f}];
        const float right = mix[2 * size_t{f} + 1];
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
        recentSum += double{envelope} - recent[at];
        recent[at] = envelope;
        const float gain = std::min(1.0f, static_cast<float>(recentSum / lookahead));

        for (int channel = 0; channel < 2; ++channel) {
            float& slot = delayed[2 * at + channel];
            const float value = std::clamp(slot * gain, -ceiling, ceiling);
            slot = mix[2 * size_t{f} + channel];
            out[2 * size_t{f} + channel] = static_cast<int16_t>(value < 0 ? value - 0.5f : value + 0.5f);
        }
        at = at + 1 < lookahead ? at + 1 : 0;
        lowestGain = std::min(lowestGain, gain);
        lastGain = gain;
        gainSum += gain;
    }
    framesDone += frames;
}
