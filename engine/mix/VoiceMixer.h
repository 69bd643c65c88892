#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/mix/Mixer.h"

// The classic voices: eight voices added into an interleaved stereo 16-bit
// stream, each sample started at the exact frame its request names, also in
// the middle of a buffer. The count of frames mixed is the clock that
// requests are stamped against.
class VoiceMixer : public Mixer {
public:
    static constexpr int voiceCount = 8;

    VoiceMixer() { pending.reserve(pendingLimit); }

    void swapSamples(std::vector<SampleFrames>& byNumber) override { samples.swap(byNumber); }

    // Queues each note's sample at its frame, in order, until that frame is
    // full: only the first eight of a frame can ever find a voice, so the
    // rest of a busy generation is neither copied nor looked at.
    void play(NoteBatch notes) override;

    // Asks for sample to start at frame start of the stream. When that frame
    // comes (at once if it has passed) the request takes the first free
    // voice, or is refused when all are busy; requests for one frame are
    // served in the order they were queued. An empty sample plays nothing.
    // Returns false when the frame already holds eight requests, or the
    // queue pendingLimit.
    bool queue(SampleFrames sample, uint64_t start);

    // Adds the voices into frames stereo frames of stream, which may already
    // hold sound; every value saturates at 16 bits once, after the sum.
    // Moves position on by frames.
    void mix(int16_t* stream, uint32_t frames) override;

    // Frames mixed so far: the frame the next mix starts at.
    uint64_t position() const override { return mixed; }

    // The frame at which every voice that plays has ended; position() when
    // none plays. Requests still queued are not counted.
    uint64_t voicesEnd() const override;

private:
    struct Voice {
        const int16_t* next = nullptr;
        uint32_t left = 0;  // frames still to play; 0 for a free voice
    };
    struct Request {
        SampleFrames sample;
        uint64_t start;
    };

    void start(const SampleFrames& sample);
    void addVoices(int16_t* stream, uint32_t frames);

    Voice voices[voiceCount];
    std::vector<SampleFrames> samples;
    std::vector<Request> pending;  // by start frame, then in the order queued
    uint64_t mixed = 0;
};
