#pragma once

#include <cstdint>

#include "engine/MidiEvent.h"

class Engine;

// The clock a run sends out: Song Position Pointer 0 and Start with the
// run's first step, 24 pulses a beat at the song's tempo (the swing does
// not move them), Stop when it stops.
class MidiClock {
public:
    // Sends what is due up to horizon, the last frame whose messages can
    // still leave in time, following the engine's transport and tempo.
    void run(const Engine& engine, uint64_t horizon, MidiSink& out);
};
