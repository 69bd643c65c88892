#pragma once

#include <cstdint>

#include "engine/time/MidiEvent.h"
#include "engine/time/SampleClock.h"

class Engine;

// The clock a run sends out: Song Position Pointer 0 and Start with the
// run's first step, 24 pulses a beat at the song's tempo (the swing does
// not move them), Stop when it stops. While the engine follows a clock
// coming in, or plays a run that clock started, it sends nothing: the clock's source keeps the other devices
// in time, and a device that sends it back gets no echo of its own. Nor
// does it for an old song whose tempo below 1 steps with every pass.
class MidiClock {
public:
    // Sends what is due up to horizon, the last frame whose messages can
    // still leave in time, following the engine's transport and tempo. The
    // pulses due before missedBefore, which a frame loop held up could only
    // send late and all at once, are counted and not sent.
    void run(const Engine& engine, uint64_t horizon, MidiSink& out, uint64_t missedBefore = 0);

    // How long a pulse lasts when a step lasts step and a beat is steps
    // steps: an exact fraction, as the steps' own.
    static SampleClock::Pace pulsePace(SampleClock::Pace step, int32_t steps);

    // Whether a Start went out that no Stop has followed yet.
    bool running() const { return running_; }

private:
    void begin(uint64_t frame, MidiSink& out);

    bool running_ = false;
    uint32_t run_ = 0;  // the engine's run the pulses belong to
    SampleClock pulses_;
};
