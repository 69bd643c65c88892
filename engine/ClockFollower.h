#pragma once

#include <cstdint>

#include "engine/MidiEvent.h"

// Follows a clock coming in: 24 pulses a beat, Start, Continue and Stop,
// each stamped with the stream frame it arrived at. It keeps the incoming
// tempo, smoothed, and the frame at which each step of a run lands: one
// step every 24 / steps-per-beat pulses, counted from Start.
class ClockFollower {
public:
    // Takes one incoming message; everything but the clock's is ignored.
    void receive(const MidiEvent& event);
    // Whether a clock is being followed at frame now: its last pulse came
    // within two seconds.
    bool following(uint64_t now) const;
};
