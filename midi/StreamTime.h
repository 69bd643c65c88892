#pragma once

#include <cstdint>

// The mapping between frames of the audio stream and a MIDI system's clock
// in microseconds. The frame loop tells it, once a pass, where the stream
// stands and what the clock reads. The stream's position moves in whole
// buffers (or in SDL's milliseconds without a sound device), so a reading
// comes anywhere from at once to a buffer after the position got there: the
// earliest readings are the true ones. The mapping keeps the earliest and
// lets it creep later only slowly, as far as two clocks running at slightly
// different rates can drift apart, so that neither a late frame nor the
// buffer's steps make it jitter.
class StreamTime {
public:
    // Frames between the stream's position passing a frame and the frame
    // being heard: about one buffer with a sound device, none without.
    void setLatency(uint32_t frames) { latency_ = frames; }

    // The stream stood at position when the clock read nowUs.
    void observe(uint64_t position, int64_t nowUs);
    bool anchored() const { return anchored_; }

    // When frame is heard, on the clock.
    int64_t heardAt(uint64_t frame) const;
    // The frame heard when the clock read us, heardAt turned round: an
    // incoming message's arrival, so that a step placed at that frame
    // sounds with it. 0 for a moment before the stream began.
    uint64_t frameAt(int64_t us) const;

    // How much later the mapping may move in a second of the clock: two
    // crystals rarely differ by more than 100 parts in a million.
    static constexpr double creep = 100e-6;
    // Readings that put the stream this much earlier (microseconds) are
    // believed only when so many in a row do.
    static constexpr double jump = 1000;
    static constexpr int confirmations = 8;

private:
    bool anchored_ = false;
    uint64_t anchorFrame_ = 0;
    // The clock's reading at anchorFrame_: the stream's offset on the clock.
    double anchorUs_ = 0;
    int64_t lastUs_ = 0;
    uint32_t latency_ = 0;
    int earlier_ = 0;  // readings in a row far earlier than the mapping
};
