#include "midi/StreamTime.h"

#include <algorithm>

#include "engine/AudioFormat.h"

namespace {

constexpr double microsecondsPerFrame = 1e6 / AudioFormat::rate;

}  // namespace

void StreamTime::observe(uint64_t position, int64_t nowUs)
{
    if (!anchored_) {
        anchored_ = true;
        anchorFrame_ = position;
        anchorUs_ = static_cast<double>(nowUs);
        lastUs_ = nowUs;
        return;
    }
    // Where this reading puts the anchor frame; an earlier one is nearer
    // the truth, a later one is believed only as far as the creep allows.
    const double seen = static_cast<double>(nowUs) -
                        static_cast<double>(static_cast<int64_t>(position - anchorFrame_)) * microsecondsPerFrame;
    const double allowed = static_cast<double>(std::max<int64_t>(nowUs - lastUs_, 0)) * creep;
    lastUs_ = nowUs;
    // A reading far earlier is a clock that glitched (JACK's estimate of
    // its frame on a late cycle), unless the readings after it agree.
    if (seen < anchorUs_ - jump && ++earlier_ < confirmations)
        return;
    earlier_ = 0;
    anchorUs_ = seen < anchorUs_ ? seen : std::min(seen, anchorUs_ + allowed);
}

int64_t StreamTime::heardAt(uint64_t frame) const
{
    const auto frames = static_cast<double>(static_cast<int64_t>(frame - anchorFrame_) + latency_);
    return static_cast<int64_t>(anchorUs_ + frames * microsecondsPerFrame);
}

uint64_t StreamTime::frameAt(int64_t us) const
{
    const double frames = (static_cast<double>(us) - anchorUs_) / microsecondsPerFrame;
    const double frame = static_cast<double>(anchorFrame_) + frames - latency_;
    return frame <= 0 ? 0 : static_cast<uint64_t>(frame + 0.5);
}
