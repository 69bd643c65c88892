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

// Follows a clock coming in: 24 pulses a beat, Start, Continue, Stop and
// the Song Position Pointer, each stamped with the stream frame it arrived
// at. The pulses are counted: a step lands on its pulse by number, never
// by where the tempo says it should be. The tempo, smoothed over the last
// pulses, only times what lies between them. One that arrives less than
// half a pulse after the last is a doubled one, and one that arrives two
// or three pulses after it stands for the ones lost in between.
class ClockFollower {
public:
    static constexpr uint32_t pulsesPerBeat = 24;
    // A song position counts sixteenths, of six pulses each.
    static constexpr uint32_t pulsesPerPosition = 6;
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
    // The number of the last pulse received (-1 before any) and its frame.
    int64_t lastPulse() const { return pulses_ - 1; }
    uint64_t lastFrame() const { return lastFrame_; }
    // The number the first pulse after the last Start or Continue has.
    int64_t startPulse() const { return startPulse_; }
    // The pulses of the song already behind that first pulse: 0 after
    // Start, the Song Position Pointer's (or where the last Stop left the
    // song) after Continue.
    int64_t startPosition() const { return startPosition_; }
    // The frame the last Stop arrived at.
    uint64_t stopFrame() const { return stopFrame_; }
    // The incoming tempo in tenths of a beat a minute; 0 before a tempo.
    int32_t bpm() const;
    // The last Start (or Continue) or Stop received since the last take,
    // and forgets it.
    Transport takeTransport();

private:
    // The pulses the line is drawn through: a beat and a half, long enough
    // to smooth a jitter of a JACK cycle to well within 2 ms, short enough
    // to follow a tempo change within two beats.
    static constexpr size_t kept = 36;
    // Pulses a tempo needs before a pulse is judged doubled or lost by it.
    static constexpr size_t judged = 6;

    void pulse(uint64_t frame);
    // How many pulses one arriving at frame stands for: 1, 0 for a doubled
    // one, 2 or 3 when the ones before it were lost.
    int64_t countOf(uint64_t frame) const;
    void keep(uint64_t frame);

    uint32_t rate_;
    uint64_t lostFrames_;
    std::array<uint64_t, kept> frames_{};
    int64_t pulses_ = 0;      // counted; the next one's number
    size_t inLine_ = 0;       // of the kept ones, since the clock came (back)
    uint64_t lastFrame_ = 0;  // of the last pulse
    int64_t startPulse_ = 0;
    int64_t startPosition_ = 0;
    // Pulses of the song played, while the clock runs; where it stands.
    bool running_ = false;
    int64_t position_ = 0;
    uint64_t stopFrame_ = 0;
    Transport transport_ = Transport::None;
};
