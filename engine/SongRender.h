#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/AudioFormat.h"
#include "engine/Engine.h"
#include "engine/Mixer.h"
#include "engine/TrackMixer.h"

// Plays a song without a device or a screen, exactly as the live program
// plays it on the sample clock: the same engine steps, the same mixer, each
// generation's sounds started at the frame the clock gives them.
class SongRender {
public:
    // Takes count stereo frames; returns false when they could not be kept.
    using Writer = std::function<bool(const int16_t* frames, uint32_t count)>;

    static constexpr uint32_t blockFrames = AudioFormat::bufferFrames;

    // What a render plays unless told: two whole loops in loop mode,
    // otherwise 32 generations.
    static uint32_t defaultGenerations(const Engine& engine);

    // The frames that generations generations span before the tail.
    static uint64_t spanFrames(const Engine& engine, uint32_t generations);

    // Starts engine, which holds the song, as the start button does, and
    // plays generations generations on the mixer of the engine's voice
    // model (the tracks at masterDb), sound number n with samples[n] (a
    // number without an entry plays nothing), then on until the last sound
    // has ended, at least spanFrames in all. The first generation sounds at
    // the mixer's lookahead (frame 0 for the classic voices, 4 ms in for
    // the tracks), as early as its notes can start exactly.
    // Returns false as soon as write does.
    static bool play(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                     const Writer& write, int masterDb = TrackMixer::defaultMasterDb);
    // The same on a mixer the caller made and gave the samples.
    static bool play(Engine& engine, Mixer& mixer, uint32_t generations, const Writer& write);
};
