#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mix/Mixer.h"
#include "engine/mix/NoteSink.h"
#include "engine/mix/VolumeRamp.h"
#include "support/SpscQueue.h"

// The mixing of the stream, whichever thread it leaves from (SDL's post-mix
// hook, or JACK's process callback): the voices of the voice model, each
// note started at the exact frame it names (the frames mixed are the sample
// clock), then the volume. Both ways out run this one code, so that the
// stream heard equals the render sample for sample.
// The frame loop and the audio thread share no lock: notes come through a
// fixed-size queue, a sample table and the volume through atomics, and the
// position goes back through one. One driver mixes at a time; the frame
// loop hands the stream over, and a driver that finds the other one still
// inside its mix leaves its buffer alone rather than waiting. mix() is the
// audio thread's; every other call is the frame loop's.
class StreamMix {
public:
    // Notes the queue holds: many generations of the busiest grid.
    static constexpr size_t queuedNotes = 4096;

    enum class Driver { Sdl, Jack };

    // The mixer of model, the tracks at masterDb, for a stream of rate
    // frames a second; SDL drives it first.
    StreamMix(VoiceModel model, int masterDb, uint32_t rate);
    ~StreamMix();

    StreamMix(const StreamMix&) = delete;
    StreamMix& operator=(const StreamMix&) = delete;

    uint32_t rate() const { return rate_; }
    // How far ahead of its frame a note must be queued (Mixer::lookahead).
    uint32_t lookahead() const { return voices->lookahead(); }

    // The samples by sound number (Mixer::setSamples), taken up by the
    // mixer before the notes queued after this call.
    void setSamples(const std::vector<SampleFrames>& byNumber);
    // Queues notes for the mixer; when the queue is full the rest of the
    // batch is dropped.
    void queue(NoteBatch notes);
    // The volume level, 0 to 8.
    void setVolume(int level);
    // Frees the table the mixer gave back.
    void tend();
    // Frames of the stream mixed so far.
    uint64_t position() const { return mixed.load(std::memory_order_acquire); }

    // Which thread mixes from its next buffer on.
    void driveBy(Driver driver) { driver_.store(driver, std::memory_order_release); }
    Driver driver() const { return driver_.load(std::memory_order_acquire); }

    // On the audio thread of by: mixes count frames of interleaved 16-bit
    // stereo into frames. A note whose frame the voices have passed is
    // skipped: a frame loop held up does not bunch its notes together.
    // Returns false, leaving frames as they are, when by does not drive the
    // stream or the other driver is still mixing.
    bool mix(Driver by, int16_t* frames, uint32_t count);

private:
    using SampleTable = std::vector<SampleFrames>;

    void takeSamples();
    void takeNotes();

    uint32_t rate_;
    std::unique_ptr<Mixer> voices;
    VolumeRamp volume;
    SpscQueue<NoteEvent> notes{queuedNotes};
    std::atomic<int> level{VolumeRamp::unity};
    // A table offered to the mixer, and the one it gave back in exchange;
    // either is null while empty. The frame loop allocates and frees both.
    std::atomic<SampleTable*> offered{nullptr};
    std::atomic<SampleTable*> retired{nullptr};
    std::atomic<uint64_t> mixed{0};
    std::atomic<Driver> driver_{Driver::Sdl};
    // Held by the driver inside mix(), so that the two never mix at once
    // while the stream changes hands.
    std::atomic<bool> busy{false};
};
