/*
 * Answers timing queries from the transport, passing the song's current settings each call.
 */
#include "engine/Engine.h"

SampleClock::Pace Engine::pace() const
{
    return transport_.pace(song_.settings());
}

uint64_t Engine::nextDue() const
{
    return transport_.nextDue(song_.settings());
}
