#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/time/Transport.h"

namespace {

// The pulses one step takes at steps steps a beat: 6 at four a beat.
double pulsesPerStep(int32_t steps)
{
    return static_cast<double>(ClockFollower::pulsesPerBeat) / steps;
}

}  // namespace

ClockFollower::Transport Transport::takeIncoming(ClockFollower& follower, uint64_t now)
{
    followNow_ = now;
    return follower.takeTransport();
}

uint64_t Transport::anchorStart(int64_t pulse, int64_t position, uint64_t now, const SongSettings& settings)
{
    // A position between two steps starts the run on the next whole one.
    const double steps = static_cast<double>(position) / pulsesPerStep(settings.stepsPerBeat);
    const auto behind = static_cast<uint64_t>(std::ceil(steps - 1e-9));
    followBase_ = pulse - position;
    followSteps_ = behind;
    clockStarted_ = true;
    clockStartedAt_ = now;
    return behind;
}

void Transport::follow(const ClockFollower& follower, uint64_t now, const SongSettings& settings)
{
    const bool was = following_;
    heardPulse_ = follower.lastPulse();
    heardFrame_ = follower.lastFrame();
    // Pulses all stamped with one frame give no tempo.
    following_ = follower.following(now) && follower.line().framesPerPulse > 0;
    if (!following_) {
        followedBpm_ = 0;
        // The song's own tempo goes on from the last step played.
        if (was)
            followBase_ = unanchored;
        return;
    }
    pulseLine_ = follower.line();
    followedBpm_ = follower.bpm();
    if (followBase_ != unanchored)
        return;
    // A run started from the buttons, or one under way when the clock came:
    // its next step lands on the next pulse to come.
    const PulseLine& line = pulseLine_;
    const double at = line.pulse + (static_cast<double>(now) - line.frame) / line.framesPerPulse;
    const double played = static_cast<double>(followSteps_) * pulsesPerStep(settings.stepsPerBeat);
    followBase_ = static_cast<int64_t>(std::ceil(at)) - static_cast<int64_t>(std::llround(played));
}

bool Transport::onPulses() const
{
    if (following_)
        return true;
    return clockStarted_ && followNow_ <= clockStartedAt_ + ClockFollower::lostSeconds * uint64_t{rate_};
}

uint64_t Transport::followedDue(const SongSettings& settings) const
{
    // A run's first step is never late, as on the song's own clock.
    const uint32_t late = clock_.running ? nextLate(settings) : 0;
    const double step = static_cast<double>(followSteps_) + late / 100.0;
    const double pulse = static_cast<double>(followBase_) + step * pulsesPerStep(settings.stepsPerBeat);
    if (following_)
        return static_cast<uint64_t>(std::max(0.0, std::round(pulseLine_.frameOf(pulse))));
    if (pulse <= static_cast<double>(heardPulse_))
        return heardFrame_;
    return std::numeric_limits<uint64_t>::max();
}
