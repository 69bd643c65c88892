#include "engine/SampleClock.h"

uint64_t SampleClock::framesOf(uint64_t k, int32_t tempo)
{
    // tempo * 22050 / 1000 = tempo * 441 / 20 = whole + part / 20, taken
    // apart so that k times it stays far below 2^64 for any real run.
    const uint64_t twentieths = static_cast<uint64_t>(tempo) * 441;
    const uint64_t whole = twentieths / 20;
    const uint64_t part = twentieths % 20;
    return k * whole + (k * part + 10) / 20;
}

void SampleClock::start(uint64_t first)
{
    running = true;
    anchor = first;
    count = 0;
}

uint64_t SampleClock::next(int32_t tempo) const
{
    if (tempo == anchorTempo)
        return anchor + framesOf(count + 1, tempo);
    return last() + framesOf(1, tempo);
}

void SampleClock::advance(int32_t tempo)
{
    if (tempo != anchorTempo) {
        anchor = last();
        anchorTempo = tempo;
        count = 0;
    }
    ++count;
}
