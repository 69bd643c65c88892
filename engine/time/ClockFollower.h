#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/time/MidiEvent.h"

// Where the pulses of an incoming clock fall, as a line through the last
// ones: pulse number index comes at frame + (index - pulse) * framesPerPulse.
struct PulseLine {
    double pulse = 0;
    double frame = 0;
    double framesPerPulse = 0;

    double frameOf(double index) const { return frame + (index - pulse) * framesPerPulse; }
};

// Follows a clock coming in: 24 pulses a beat, Start, Continue and Stop,
// each stamped with the stream frame it arrived at. It keeps the incoming
// tempo, smoothed, and the frame at which each step of a run lands: one
// step every 24 / steps-per-beat pulses, counted from Start.
class ClockFollower {
public:
    static constexpr uint32_t pulsesPerBeat = 24;
    // Two seconds without a pulse and the clock counts as gone.
    static constexpr uint32_t lostSeconds = 2;

    // Follows a clock whose messages are stamped with frames of a stream of
    // rate frames a second.
    explicit ClockFollower(uint32_t rate) : rate_(rate), lostFrames_(lostSeconds * uint64_t{rate}) {}

    // What Start, Continue and Stop ask of the transport.
    enum class Transport { None, Start, Stop };

    // Takes one incoming message; everything but the clock's is ignored.
    void receive(const MidiEvent& event);
    // Whether a clock is being followed at frame now: its last pulse came
    // within two seconds, and there was one before it to give a tempo.
    bool following(uint64_t now) const;

    // The pulses so far, as a least-squares line through the last ones, so
    // that the jitter of their arrival averages out; the pulses are
    // numbered from the first one ever received.
    PulseLine line() const;
    // The number the first pulse after the last Start or Continue has.
    int64_t startPulse() const { return startPulse_; }
    // The incoming tempo in tenths of a beat a minute; 0 before a tempo.
    int32_t bpm() const;
    // The last Start (or Continue) or Stop received since the last take,
    // and forgets it.
    Transport takeTransport();

private:
    // The pulses the line is drawn through: about a beat, long enough to
    // smooth the jitter, short enough to follow a tempo change in a beat.
    static constexpr size_t kept = 24;

    uint32_t rate_;
    uint64_t lostFrames_;
    std::array<uint64_t, kept> frames_{};
    int64_t pulses_ = 0;      // received; the next one's number
    size_t inLine_ = 0;       // of the kept ones, since the clock came (back)
    uint64_t lastFrame_ = 0;  // of the last pulse
    int64_t startPulse_ = 0;
    Transport transport_ = Transport::None;
};
