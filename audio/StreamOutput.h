#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <vector>

#include "engine/VoiceMixer.h"
#include "engine/VolumeRamp.h"

// The last stage of the audio stream, run in SDL_mixer's post-mix hook on
// the audio thread after the mixer's own channels: the sequencer's voices,
// each started at the exact frame it was queued for (the frames mixed are
// the sample clock), then the volume. Calls from the main thread take SDL's
// audio lock, which the audio thread holds while it mixes.
class StreamOutput {
public:
    // Registers the hook when the mixer is open in 16-bit stereo of this
    // machine's byte order (SDL converts to the device's format behind it);
    // otherwise the output stays inactive: nothing is mixed, the position
    // stays 0.
    StreamOutput();
    // Takes the hook away again.
    ~StreamOutput();

    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    // Whether the hook runs, so that the position moves with the stream.
    bool active() const { return registered; }

    // Queues every sample to start at frame start, in order (VoiceMixer::queue).
    void queue(const std::vector<SampleFrames>& samples, uint64_t start);

    // Frames of the stream mixed so far.
    uint64_t position() const;

    // The volume level, 0 to 8; takes the lock only when it changes.
    void setVolume(int level);

private:
    static void hook(void* self, Uint8* stream, int length);

    VoiceMixer voices;
    VolumeRamp volume;
    int level = VolumeRamp::unity;  // as last set from the main thread
    bool registered = false;
};
