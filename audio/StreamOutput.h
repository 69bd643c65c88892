#pragma once

#include <SDL/SDL.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/mix/AudioFormat.h"
#include "audio/StreamMix.h"
#include "engine/mix/NoteSink.h"

// The last stage of the audio stream through SDL: the stream's mixing
// (audio/StreamMix) run in SDL_mixer's post-mix hook on the audio thread,
// unless the stream leaves through JACK for the time being. The hook
// allocates, frees, locks and waits for nothing. Every call but position()
// is the frame loop's.
class StreamOutput : public NoteSink {
public:
    // How far ahead of the mixer's position the frame loop queues a
    // generation's notes, on top of lookahead(). The position moves a buffer
    // at a time, so a generation becomes due three to four buffers before
    // its frame: a frame loop that a busy machine holds up for some 70 ms
    // (measured: up to 37 ms with two busy loops on two cores) still lands
    // every note on its frame. The picture, drawn when the generation is
    // due, leads the sound leaving the mixer by as much.
    uint32_t noteLead() const { return 4 * AudioFormat::bufferFrames(rate_); }

    // Registers the hook when the mixer is open in 16-bit stereo of this
    // machine's byte order (SDL converts to the device's format behind it);
    // otherwise the output stays inactive: nothing is mixed, and SDL's
    // milliseconds since construction stand in for the stream's frames.
    // The voices are the mixer of model, the tracks at masterDb, for a
    // stream of rate frames a second, the rate the mixer was opened at.
    StreamOutput(VoiceModel model, int masterDb, uint32_t rate);
    // Takes the hook away again.
    ~StreamOutput() override;

    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    // Whether a stream is mixed (by the hook or through JACK), so that the
    // position moves with it.
    bool active() const { return registered || mix_.driver() == StreamMix::Driver::Jack; }

    // The mixing, for a JACK client to drive.
    StreamMix& stream() { return mix_; }

    // The samples by sound number (Mixer::setSamples), taken up by the hook
    // before the notes queued after this call.
    void setSamples(const std::vector<SampleFrames>& byNumber);

    // How far ahead of its frame a note must be queued (Mixer::lookahead).
    uint32_t lookahead() const { return mix_.lookahead(); }

    // Queues a generation's notes on the voices (StreamMix::queue).
    void play(NoteBatch notes) override;

    // Frames of the stream mixed so far, and while no stream runs the
    // frames of the time passed since one last did.
    uint64_t position() const;

    // The volume level, 0 to 8.
    void setVolume(int level);

private:
    static void hook(void* self, Uint8* stream, int length);
    // On the frame loop: frees the table the mixer gave back and, once the
    // hook has run, raises the audio thread to real-time priority.
    void tend();

    uint32_t rate_;
    StreamMix mix_;
    bool registered = false;
    // The audio thread, as the hook first saw it.
    pthread_t audioThread{};
    std::atomic<bool> audioThreadSeen{false};
    bool raised = false;
    // The time passed without a stream since it last ran, kept whole across
    // the wrap of SDL's 32-bit milliseconds.
    mutable Uint32 lastTicks;
    mutable uint64_t ticksPassed = 0;
};
