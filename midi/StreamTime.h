#pragma once

#include <cstdint>

// A mapping between frames of the audio stream and a MIDI system's clock,
// in the clock's own ticks. The frame loop tells it, once a pass, where the
// stream stands and what the clock reads.
class StreamClock {
public:
    virtual ~StreamClock() = default;
    // Frames between the stream's position passing a frame and the frame
    // being heard: about one buffer with a sound device, none without.
    void setLatency(uint32_t frames) { latency_ = frames; }

    // The stream stood at position when the clock read now.
    virtual void observe(uint64_t position, int64_t now) = 0;
    // Whether observe takes the clock's ticks at the stream's frame 0
    // rather than a reading of the clock.
    virtual bool exact() const { return false; }
    bool anchored() const { return anchored_; }

    // When frame is heard, on the clock.
    virtual int64_t heardAt(uint64_t frame) const = 0;
    // The frame heard when the clock read ticks, heardAt turned round: an
    // incoming message's arrival, so that a step placed at that frame
    // sounds with it. 0 for a moment before the stream began.
    virtual uint64_t frameAt(int64_t ticks) const = 0;

protected:
    bool anchored_ = false;
    uint32_t latency_ = 0;
};

// The mapping onto the system's clock in microseconds (the ALSA
// sequencer's queue). The stream's position moves in whole buffers (or in
// SDL's milliseconds without a sound device), so a reading comes anywhere
// from at once to a buffer after the position got there: the earliest
// readings are the true ones. The mapping keeps the earliest and lets it
// creep later only slowly, as far as two clocks running at slightly
// different rates can drift apart, so that neither a late frame nor the
// buffer's steps make it jitter.
class StreamTime : public StreamClock {
public:
    // rate: the stream's frames a second.
    explicit StreamTime(uint32_t rate) : microsecondsPerFrame_(1e6 / rate) {}

    void observe(uint64_t position, int64_t nowUs) override;
    int64_t heardAt(uint64_t frame) const override;
    uint64_t frameAt(int64_t us) const override;

    // How much later the mapping may move in a second of the clock: two
    // crystals rarely differ by more than 100 parts in a million.
    static constexpr double creep = 100e-6;
    // Readings that put the stream this much earlier (microseconds) are
    // believed only when so many in a row do.
    static constexpr double jump = 1000;
    static constexpr int confirmations = 8;

private:
    double microsecondsPerFrame_;
    uint64_t anchorFrame_ = 0;
    // The clock's reading at anchorFrame_: the stream's offset on the clock.
    double anchorUs_ = 0;
    int64_t lastUs_ = 0;
    int earlier_ = 0;  // readings in a row far earlier than the mapping
};

// The mapping onto a clock that counts frames of its own (JACK's), as one
// straight line: clock = anchor + slope * frames since the anchor frame.
// Such a clock is only as steady as the server's cycles: one that is late
// or dropped sets its frames back against every clock outside the server.
// Following each reading would carry that unevenness into every message,
// so the line never steps; its slope starts at the two rates' ratio and
// turns only slowly (a second-order loop on the highest reading of each
// second, its slope moving at most a part in a million a second) so that
// it follows the clocks' average rate difference. A clock that falls
// behind the line only makes messages wait longer for their cycle.
class StreamLine : public StreamClock {
public:
    // ticksPerSecond: the clock's rate (the server's sample rate); rate:
    // the stream's frames a second.
    StreamLine(double ticksPerSecond, uint32_t rate);

    void observe(uint64_t position, int64_t now) override;
    int64_t heardAt(uint64_t frame) const override;
    uint64_t frameAt(int64_t ticks) const override;

    // The line's slope against its starting one, less one: how much faster
    // than nominal the clock is taken to run.
    double rateError() const { return slope_ / nominal_ - 1; }

    // How fast the slope may turn, per second: slow enough that over a
    // minute the line bends by well under a millisecond, fast enough to
    // meet two crystals' 100 parts in a million within two minutes.
    static constexpr double maxTurn = 1e-6;
    // The loop's own gains (per second, per second squared): critically
    // damped, with a time constant of two minutes.
    static constexpr double proportional = 1.0 / 60;
    static constexpr double integral = proportional * proportional / 4;
    // The furthest the slope goes from nominal.
    static constexpr double maxRateError = 0.05;
    // Seconds over which the highest reading is taken.
    static constexpr double window = 1;
    // Seconds after anchoring in which the line steps up to any reading
    // ahead of it: the program's first half second, before a message is
    // likely to be sent or to come in.
    static constexpr double settle = 0.5;
    // A line this many seconds off the clock (a server restarted, a
    // machine suspended) is drawn anew when so many readings in a row say so.
    static constexpr double lost = 5;
    static constexpr int confirmations = 8;

private:
    double lineAt(uint64_t frame) const;
    void anchor(uint64_t position, double ticks);
    void turn(double behind, double seconds, uint64_t position);

    double nominal_;         // clock ticks per stream frame
    double ticksPerSecond_;
    double slope_ = 0;
    uint64_t anchorFrame_ = 0;
    double anchorTicks_ = 0;
    double bias_ = 0;        // the loop's integral: the rate error found
    // The window under way: when it began, and its highest reading of how
    // far the line is behind the clock (ticks).
    int64_t windowStart_ = 0;
    double windowHighest_ = 0;
    int64_t settleStart_ = 0;
    bool windowOpen_ = false;
    int64_t lastWindowEnd_ = 0;
    int offLine_ = 0;        // readings in a row far off the line
};

// The mapping onto the clock of the system that mixes the stream itself
// (JACK's thread, when the audio leaves through it): frame for frame, with
// no latency between them, since the sound and the message are written in
// the same cycle. The clock is read in its low 32 bits, as JACK's wrap.
class StreamFrames : public StreamClock {
public:
    // offset: the clock's ticks at the stream's frame 0.
    void observe(uint64_t position, int64_t offset) override;
    bool exact() const override { return true; }
    int64_t heardAt(uint64_t frame) const override;
    uint64_t frameAt(int64_t ticks) const override;

private:
    uint64_t position_ = 0;
    int64_t offset_ = 0;
};
