#include <algorithm>
#include <cmath>

#include "engine/time/Transport.h"

namespace {

constexpr double pulsesPerBeat = ClockFollower::pulsesPerBeat;

double pulsesPerStep(int32_t steps)
{
    return pulsesPerBeat / steps;
}

// The first beat of a bar at or after beat; a beat a hair before the bar
// (the rounding of a frame) counts as on it.
double barFrom(double beat, double quantum)
{
    return std::ceil(beat / quantum - 1e-6) * quantum;
}

}  // namespace

// The bar after the session's start, when that comes in time to be heard:
// a start seen a little late still plays its first bar from the top.
int64_t Transport::sessionBar(const SessionTimeline& timeline, uint64_t now, const SongSettings& settings) const
{
    const double halfStep = timeline.framesPerBeat / settings.stepsPerBeat / 2;
    double bar = barFrom(timeline.beatAt(timeline.changedFrame), timeline.quantum);
    if (timeline.frameOf(bar) < static_cast<double>(now) - halfStep)
        bar = barFrom(timeline.beatAt(static_cast<double>(now)), timeline.quantum);
    return std::llround(bar * pulsesPerBeat);
}

void Transport::followSession(const SessionTimeline& timeline, uint64_t now, const SongSettings& settings)
{
    inSession_ = true;
    followNow_ = now;
    following_ = timeline.framesPerBeat > 0;
    if (!following_) {
        followBase_ = unanchored;
        followedBpm_ = 0;
        return;
    }
    pulseLine_ = PulseLine{timeline.beat * pulsesPerBeat, timeline.frame, timeline.framesPerBeat / pulsesPerBeat};
    followedBpm_ = static_cast<int32_t>(std::lround(timeline.bpm * 10));
    if (!running() || !timeline.playing)
        return;
    if (followBase_ == unanchored) {
        followBase_ = sessionBar(timeline, now, settings);
        followSteps_ = 0;
        return;
    }
    // Steps whose place went by more than half a step ago (a tempo change
    // moved the grid, or the loop fell behind) are not played in a burst:
    // the run goes on with its next step on the next place of the grid,
    // counted in whole steps so that a grid of fifths of a beat stays on it.
    const double perStep = pulsesPerStep(settings.stepsPerBeat);
    const double at = pulseLine_.pulse + (static_cast<double>(now) - pulseLine_.frame) / pulseLine_.framesPerPulse;
    const double late = at - (static_cast<double>(followBase_) + static_cast<double>(followSteps_) * perStep);
    if (late > perStep / 2)
        followSteps_ += static_cast<uint64_t>(std::ceil(late / perStep));
}

void Transport::leaveSession()
{
    inSession_ = false;
    following_ = false;
    followedBpm_ = 0;
    followBase_ = unanchored;
}
