#include "midi/StreamTime.h"

#include <algorithm>
#include <cmath>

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
                        static_cast<double>(static_cast<int64_t>(position - anchorFrame_)) * microsecondsPerFrame_;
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
    return static_cast<int64_t>(anchorUs_ + frames * microsecondsPerFrame_);
}

uint64_t StreamTime::frameAt(int64_t us) const
{
    const double frames = (static_cast<double>(us) - anchorUs_) / microsecondsPerFrame_;
    const double frame = static_cast<double>(anchorFrame_) + frames - latency_;
    return frame <= 0 ? 0 : static_cast<uint64_t>(frame + 0.5);
}

namespace {

double framesSince(uint64_t frame, uint64_t anchor)
{
    return static_cast<double>(static_cast<int64_t>(frame - anchor));
}

}  // namespace

StreamLine::StreamLine(double ticksPerSecond, uint32_t rate)
    : nominal_(ticksPerSecond / rate), ticksPerSecond_(ticksPerSecond), slope_(nominal_)
{
}

double StreamLine::lineAt(uint64_t frame) const
{
    return anchorTicks_ + framesSince(frame, anchorFrame_) * slope_;
}

void StreamLine::anchor(uint64_t position, double ticks)
{
    anchorFrame_ = position;
    anchorTicks_ = ticks;
}

void StreamLine::observe(uint64_t position, int64_t now)
{
    const auto ticks = static_cast<double>(now);
    if (!anchored_) {
        anchored_ = true;
        anchor(position, ticks);
        windowStart_ = lastWindowEnd_ = settleStart_ = now;
        return;
    }
    const double behind = ticks - lineAt(position);
    if (std::fabs(behind) > lost * ticksPerSecond_) {
        if (++offLine_ >= confirmations) {
            offLine_ = 0;
            anchor(position, ticks);
            windowOpen_ = false;
            windowStart_ = lastWindowEnd_ = settleStart_ = now;
        }
        return;
    }
    offLine_ = 0;
    // A server's frames fall back against the stream when cycles come late,
    // and may catch up at once: a message must be in time for the fastest
    // of them, so the line keeps to the highest reading of a window. While
    // it settles it simply moves up to each.
    if (behind > 0 && static_cast<double>(now - settleStart_) < settle * ticksPerSecond_)
        anchorTicks_ += behind;
    windowHighest_ = windowOpen_ ? std::max(windowHighest_, behind) : behind;
    windowOpen_ = true;
    if (static_cast<double>(now - windowStart_) < window * ticksPerSecond_)
        return;
    turn(windowHighest_ / ticksPerSecond_, static_cast<double>(now - lastWindowEnd_) / ticksPerSecond_, position);
    windowOpen_ = false;
    windowStart_ = lastWindowEnd_ = now;
}

// A line behind the clock (behind, in seconds) steepens, one ahead of it
// flattens; the turn is spread over the seconds since the last.
void StreamLine::turn(double behind, double seconds, uint64_t position)
{
    const double current = rateError();
    const double wanted = std::clamp(bias_ + proportional * behind, -maxRateError, maxRateError);
    const double most = maxTurn * seconds;
    const double change = std::clamp(wanted - current, -most, most);
    // The integral waits while the turn is held back, so that a slope far
    // off does not wind it up.
    if (change == wanted - current)
        bias_ = std::clamp(bias_ + integral * behind * seconds, -maxRateError, maxRateError);
    if (change == 0)
        return;
    anchor(position, lineAt(position));
    slope_ = nominal_ * (1 + current + change);
}

int64_t StreamLine::heardAt(uint64_t frame) const
{
    return static_cast<int64_t>(std::llround(lineAt(frame) + latency_ * slope_));
}

uint64_t StreamLine::frameAt(int64_t ticks) const
{
    const double frame = static_cast<double>(anchorFrame_) + (static_cast<double>(ticks) - anchorTicks_) / slope_ - latency_;
    return frame <= 0 ? 0 : static_cast<uint64_t>(frame + 0.5);
}

void StreamFrames::observe(uint64_t position, int64_t offset)
{
    anchored_ = true;
    position_ = position;
    offset_ = offset;
}

int64_t StreamFrames::heardAt(uint64_t frame) const
{
    return offset_ + static_cast<int64_t>(frame);
}

// Counted from the last position seen, so that neither clock's wrap
// matters.
uint64_t StreamFrames::frameAt(int64_t ticks) const
{
    const auto since = static_cast<int32_t>(static_cast<uint32_t>(ticks) - static_cast<uint32_t>(heardAt(position_)));
    return since < 0 && static_cast<uint64_t>(-static_cast<int64_t>(since)) > position_ ? 0 : position_ + since;
}
