#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mix/NoteSink.h"
#include "engine/mix/VoiceModel.h"

// A sample as the mixer plays it: interleaved stereo 16-bit frames (left,
// right, left, ...) in this machine's byte order, owned by whoever loaded it.
struct SampleFrames {
    const int16_t* frames = nullptr;
    uint32_t count = 0;  // frames, each two values
};

// What the live stream and the render mix the engine's notes with: notes in,
// interleaved stereo 16-bit frames out, each note started at the frame it
// names. The count of frames mixed is the clock notes are stamped against.
// Not thread-safe: a caller on two threads hands the calls over through a
// queue. mix, play and swapSamples allocate and free nothing.
class Mixer : public NoteSink {
public:
    // The mixer of a voice model for a stream of rate frames a second;
    // masterDb is the tracks' master level in dB (the classic voices have
    // none).
    static std::unique_ptr<Mixer> make(VoiceModel model, int masterDb, uint32_t rate);

    // The samples the notes' sound numbers play: index 0 (no sound) and a
    // number past the end play nothing. The frames stay their owner's.
    void setSamples(std::vector<SampleFrames> byNumber) { swapSamples(byNumber); }
    // The same, handing the table used so far back in byNumber: nothing is
    // allocated or freed, so the audio thread may call it.
    virtual void swapSamples(std::vector<SampleFrames>& byNumber) = 0;

    // Notes queued and not yet started past this many are dropped, so that
    // queueing never allocates: far more than a lead's worth of generations.
    static constexpr size_t pendingLimit = 1024;

    // Adds the voices into frames stereo frames of stream, which may already
    // hold sound. Moves position on by frames.
    virtual void mix(int16_t* stream, uint32_t frames) = 0;

    // Frames mixed so far: the frame the next mix starts at.
    virtual uint64_t position() const = 0;

    // How many frames before its own a note must be queued to start exactly
    // there: the mixer works that far ahead of the frames it hands out.
    virtual uint32_t lookahead() const { return 0; }

    // The frame at which every voice that plays has been heard to its end;
    // position() when none plays. Notes still queued are not counted.
    virtual uint64_t voicesEnd() const = 0;
};
