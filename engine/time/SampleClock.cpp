/*
 * Turns a pace, kept as a fraction, into whole stream frames: next only predicts, and advance,
 * given the same pace and lateness, moves the state so that last returns that very frame.
 */
#include "engine/time/SampleClock.h"

#include <algorithm>

SampleClock::Pace SampleClock::Pace::milliseconds(int32_t tempo, uint32_t rate)
{
    // tempo * rate / 1000, exact: at 22050 that is tempo * 441 / 20.
    return Pace{static_cast<uint64_t>(std::max(tempo, 1)) * rate, 1000};
}

SampleClock::Pace SampleClock::Pace::beats(int32_t bpmTenths, int32_t steps, uint32_t rate)
{
    // rate * 60 / (bpm * steps) = rate * 600 / (tenths * steps).
    return Pace{uint64_t{rate} * 600,
                static_cast<uint64_t>(std::max(bpmTenths, 1)) * static_cast<uint64_t>(std::max(steps, 1))};
}

uint64_t SampleClock::framesOf(uint64_t k, Pace pace, uint32_t hundredths)
{
    // 128 bits, so that hours of generations at any pace cannot overflow.
    __extension__ typedef unsigned __int128 Wide;
    const Wide steps = Wide{k} * 100 + hundredths;
    // Adding half the divisor rounds halves up: 2 steps of 2756250/1000 frames are 5512.5, which
    // gives 5513.
    const Wide scaled = steps * pace.frames * 2 + Wide{pace.per} * 100;
    return static_cast<uint64_t>(scaled / (Wide{pace.per} * 200));
}

void SampleClock::start(uint64_t first)
{
    // anchorPace may stay from an earlier run, since at count 0 it adds no frames.
    running = true;
    anchor = first;
    count = 0;
    lastLate = 0;
}

uint64_t SampleClock::next(Pace pace, uint32_t late) const
{
    if (pace == anchorPace)
        return anchor + framesOf(count + 1, pace, late);
    return anchor + framesOf(count, anchorPace) + framesOf(1, pace, late);
}

void SampleClock::advance(Pace pace, uint32_t late)
{
    if (pace != anchorPace) {
        // Needs the old pace and count, so it comes before both are replaced; lastLate is left
        // out, so a swung step does not shift the grid.
        anchor += framesOf(count, anchorPace);
        anchorPace = pace;
        count = 0;
    }
    ++count;
    lastLate = late;
}
