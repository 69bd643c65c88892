#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Engine.h"
#include "engine/mix/AudioFormat.h"
#include "engine/mix/Mixer.h"
#include "engine/mix/TrackMixer.h"

// Plays a song without a device or a screen, exactly as the live program
// plays it on the sample clock: the same engine steps, the same mixer, each
// generation's sounds started at the frame the clock gives them.
class SongRender {
public:
    // Takes count stereo frames; returns false when they could not be kept.
    using Writer = std::function<bool(const int16_t* frames, uint32_t count)>;

    // Takes frames from to from + count of the last mix, as the mixer keeps
    // them (TrackMixer::stem); returns false when they could not be kept.
    using StemsWriter = std::function<bool(uint32_t from, uint32_t count)>;

    // The frames mixed at a time: a buffer of the live stream at the
    // engine's rate.
    static uint32_t blockFrames(const Engine& engine) { return AudioFormat::bufferFrames(engine.rate()); }

    // What a render plays unless told: two whole loops in loop mode,
    // otherwise 32 generations.
    static uint32_t defaultGenerations(const Engine& engine);

    // The frames that generations generations span before the tail.
    static uint64_t spanFrames(const Engine& engine, uint32_t generations);

    // Starts engine, which holds the song, as the start button does, and
    // plays generations generations on the mixer of the engine's voice
    // model (the tracks at masterDb) at the engine's rate, sound number n with samples[n] (a
    // number without an entry plays nothing), then on until the last sound
    // has ended, at least spanFrames in all. The first generation sounds at
    // frame 0 of what write gets: the silence of the mixer's look-ahead
    // before it is left out. Each generation's notes go to notes too, when
    // given (the MIDI notes of a render). Returns false as soon as write
    // does.
    static bool play(Engine& engine, const std::vector<SampleFrames>& samples, uint32_t generations,
                     const Writer& write, int masterDb = TrackMixer::defaultMasterDb, NoteSink* notes = nullptr);
    // The same on a mixer the caller made and gave the samples; stems, when
    // given, is called after each write with the same frames.
    static bool play(Engine& engine, Mixer& mixer, uint32_t generations, const Writer& write,
                     NoteSink* notes = nullptr, const StemsWriter& stems = {});

    // The stems of sounds 1 to out.size() - 1 over frames from to from +
    // count of mixer's last mix, as 16-bit stereo frames into out[number]:
    // each rounded so that the stems up to it add up to their sum rounded,
    // so that every stem is within a step of its own sum and all of them
    // add up to the voices' sum before the master level within half a step.
    static void stemFrames(const TrackMixer& mixer, uint32_t from, uint32_t count,
                           std::vector<std::vector<int16_t>>& out);

    // The generations bars bars of four beats take at the song's steps per
    // beat.
    static uint64_t barGenerations(const Engine& engine, uint32_t bars);

    // Cuts frames (interleaved stereo) to span frames, adding what rang on
    // past span onto the start again, clipped, so that the span played over
    // and over sounds as the song going on.
    static void foldTail(std::vector<int16_t>& frames, uint64_t span);
};
