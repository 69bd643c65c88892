#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <vector>

#include <memory>

#include "engine/mix/Mixer.h"
#include "engine/mix/NoteSink.h"
#include "engine/mix/TrackMixer.h"
#include "engine/mix/VolumeRamp.h"

// The last stage of the audio stream, run in SDL_mixer's post-mix hook on
// the audio thread: the voices of the voice model, each note started at the
// exact frame it names (the frames mixed are the sample clock), then the
// volume.
// Calls from the main thread take SDL's audio lock, which the audio thread
// holds while it mixes.
class StreamOutput : public NoteSink {
public:
    // Registers the hook when the mixer is open in 16-bit stereo of this
    // machine's byte order (SDL converts to the device's format behind it);
    // otherwise the output stays inactive: nothing is mixed, and SDL's
    // milliseconds since construction stand in for the stream's frames.
    // The voices are the mixer of model, the tracks at masterDb.
    explicit StreamOutput(VoiceModel model = VoiceModel::Tracks, int masterDb = TrackMixer::defaultMasterDb);
    // Takes the hook away again.
    ~StreamOutput() override;

    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    // Whether the hook runs, so that the position moves with the stream.
    bool active() const { return registered; }

    // The samples by sound number (Mixer::setSamples).
    void setSamples(const std::vector<SampleFrames>& byNumber);

    // How far ahead of its frame a note must be queued (Mixer::lookahead).
    uint32_t lookahead() const { return voices->lookahead(); }

    // Queues a generation's notes on the voices (Mixer::play).
    void play(NoteBatch notes) override;

    // Frames of the stream mixed so far, or the frames of the time passed
    // when no stream runs.
    uint64_t position() const;

    // The volume level, 0 to 8; takes the lock only when it changes.
    void setVolume(int level);

private:
    static void hook(void* self, Uint8* stream, int length);

    std::unique_ptr<Mixer> voices;
    VolumeRamp volume;
    int level = VolumeRamp::unity;  // as last set from the main thread
    bool registered = false;
    // The time passed without a stream, kept whole across the wrap of SDL's
    // 32-bit milliseconds.
    mutable Uint32 lastTicks;
    mutable uint64_t ticksPassed = 0;
};
