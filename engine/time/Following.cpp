#include <algorithm>
#include <cmath>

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

void Transport::anchorStart(int64_t pulse, uint64_t now)
{
    followBase_ = pulse;
    clockStarted_ = true;
    clockStartedAt_ = now;
}

void Transport::follow(const ClockFollower& follower, uint64_t now, const SongSettings& settings)
{
    const bool was = following_;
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
    // A run started from the buttons, or one under way when the clock came:
    // its next step lands on the next pulse to come.
    const PulseLine& line = pulseLine_;
    const double at = line.pulse + (static_cast<double>(now) - line.frame) / line.framesPerPulse;
    const double perStep = pulsesPerStep(settings.stepsPerBeat);
    const double played = static_cast<double>(followSteps_) * perStep;
    if (followBase_ == unanchored) {
        followBase_ = static_cast<int64_t>(std::ceil(at)) - static_cast<int64_t>(std::llround(played));
        return;
    }
    // A step whose pulse went by is played at once, as the run's first is
    // when the clock's second pulse gives the tempo. Steps more than half a
    // step late (the line moved while it settled, or the loop fell behind)
    // are not played in a burst: the run goes on with its next step on the
    // next step's pulse of the same grid.
    const double late = at - (static_cast<double>(followBase_) + played);
    if (late > std::max(2.0, perStep / 2))
        followBase_ += std::llround(std::ceil(late / perStep) * perStep);
}

uint64_t Transport::followedDue(const SongSettings& settings) const
{
    // A run's first step is never late, as on the song's own clock.
    const uint32_t late = clock_.running ? nextLate(settings) : 0;
    const double step = static_cast<double>(followSteps_) + late / 100.0;
    const double pulse = static_cast<double>(followBase_) + step * pulsesPerStep(settings.stepsPerBeat);
    const double frame = std::round(pulseLine_.frameOf(pulse));
    return frame <= static_cast<double>(followNow_) ? followNow_ : static_cast<uint64_t>(frame);
}
