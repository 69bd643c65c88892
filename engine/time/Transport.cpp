#include "engine/time/Transport.h"

#include <algorithm>
#include <cmath>

void Transport::start()
{
    // A stop and a start within one frame still begin a new run.
    clock_.stop();
    followSteps_ = 0;
    followBase_ = unanchored;
    clockStarted_ = false;
    generation_ = 0;
    stepPending_ = false;
    state_ = TransportState::Running;
}

void Transport::stop()
{
    generation_ = 0;
    state_ = TransportState::Stopped;
}

bool Transport::advance(const SongSettings& settings)
{
    generation_ += 1;
    if (settings.loopMode == 0 || generation_ < settings.loopLength)
        return false;
    generation_ = 0;
    return true;
}

// In loop mode the steps count from the loop's first: the pattern when
// it plays first, else the generation after it, so the pattern closes the
// loop. Without a loop they count from the run's first step.
uint32_t Transport::stepIndexOf(uint32_t generation, const SongSettings& settings) const
{
    if (patternFirst_)
        return generation;
    if (settings.loopMode != 0 && generation == 0)
        return settings.loopLength > 1 ? settings.loopLength - 1 : 0;
    return generation > 0 ? generation - 1 : 0;
}

// The second of each pair of steps comes late by the share of the pair the
// first takes beyond half: at 66 percent by 0.32 of a step.
uint32_t Transport::nextLate(const SongSettings& settings) const
{
    uint32_t next = generation_ + 1;
    if (settings.loopMode != 0 && next >= settings.loopLength)
        next = 0;
    if (stepIndexOf(next, settings) % 2 == 0)
        return 0;
    return static_cast<uint32_t>(2 * settings.swing - 100);
}

SampleClock::Pace Transport::pace(const SongSettings& settings) const
{
    if (following_) {
        // Thousandths of a frame are as close as the smoothed pulses come.
        const double frames = pulseLine_.framesPerPulse * ClockFollower::pulsesPerBeat / settings.stepsPerBeat;
        return SampleClock::Pace{static_cast<uint64_t>(std::llround(frames * 1000)), 1000};
    }
    if (settings.bpm > 0)
        return SampleClock::Pace::beats(settings.bpm, settings.stepsPerBeat, rate_);
    return SampleClock::Pace::milliseconds(settings.tempo, rate_);
}

uint64_t Transport::nextDue(const SongSettings& settings) const
{
    if (onPulses())
        return followedDue(settings);
    return clock_.next(pace(settings), nextLate(settings));
}

Transport::Step Transport::take(uint64_t horizon, const SongSettings& settings)
{
    const bool first = !clock_.running;
    if (waitsForSession())
        return Step::None;
    if (onPulses()) {
        // Each step on its own pulse: the clock is anchored anew at each. A
        // pulse already gone by, as the first is when it brings the tempo,
        // sounds as soon as it can.
        const uint64_t due = followedDue(settings);
        if (due > horizon)
            return Step::None;
        clock_.start(std::max(due, followNow_));
        ++followSteps_;
    } else if (first || settings.tempoPerFrame()) {
        clock_.start(horizon);
    } else {
        const uint32_t late = nextLate(settings);
        if (clock_.next(pace(settings), late) > horizon)
            return Step::None;
        clock_.advance(pace(settings), late);
    }
    if (!first)
        return Step::Next;
    ++runCount_;
    runStartFrame_ = clock_.last();
    return Step::First;
}
