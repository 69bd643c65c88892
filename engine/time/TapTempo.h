#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Times a beat from taps of a button, each at a frame of the audio stream:
// the tempo is the average gap of the last four taps of a run, once two
// have come. A tap later after the one before than the slowest tempo's
// beat starts a new run, and so does a tap earlier than the one before.
class TapTempo {
public:
    explicit TapTempo(uint32_t framesPerSecond) : rate_(framesPerSecond) {}

    // Takes a tap at frame. Returns the tempo in tenths of a beat a minute,
    // kept within the song's range, or 0 while the run has one tap; a
    // second tap at the frame of the one before is not counted.
    int32_t tap(uint64_t frame);
    // Taps of the current run so far, the first included.
    size_t runLength() const { return run_; }

private:
    static constexpr size_t kept = 4;

    uint32_t rate_;
    std::array<uint64_t, kept> taps_{};  // the last taps, oldest first
    size_t count_ = 0;                   // how many of taps_ hold one
    size_t run_ = 0;
};
