#pragma once

#include <cstdint>
#include <vector>

#include "engine/mix/Limiter.h"
#include "engine/mix/Mixer.h"

// The tracks' voices: each note plays its sample at its gain, pan and pitch
// on one of 32 voices, mixed in float, then the master level and the
// limiter. A note cuts the notes of its own sound started before it (those
// of its frame are a chord of a scale's rows), and of its choke group,
// with a short fade; when all voices are busy the oldest gives way, faded
// too. A mix of 32 voices of 16-bit samples at +6 dB fits the fixed-point
// sum many times over. Tuned notes are resampled with four-point cubic (Catmull-Rom)
// interpolation. The limiter's look-ahead is worked ahead: a note queued
// lookahead() frames before its frame starts exactly there.
class TrackMixer : public Mixer {
public:
    static constexpr int voiceCount = 32;
    // The shipped master level: it lifts samples made with the headroom of
    // the classic voices (peaks at -15 dBFS) to a full mix, which the
    // limiter holds below its ceiling.
    static constexpr int defaultMasterDb = 12;
    static constexpr int masterLow = -24;
    static constexpr int masterHigh = 24;

    // The voices of a stream of rate frames a second.
    explicit TrackMixer(uint32_t rate, int masterDb = defaultMasterDb);

    // Frames a cut note fades over, 4 ms: a cut that does not click.
    uint32_t fadeFrames() const { return fadeFrames_; }

    void swapSamples(std::vector<SampleFrames>& byNumber) override { samples.swap(byNumber); }
    // Queues the notes by frame, after any queued for the same frame.
    void play(NoteBatch notes) override;
    void mix(int16_t* stream, uint32_t frames) override;
    uint64_t position() const override { return mixed; }
    uint32_t lookahead() const override { return limiter_.lookahead(); }
    uint64_t voicesEnd() const override;

    // From now on keeps each sound's voices apart too, for sound numbers
    // below sounds: its stem, the voices after their gain, pan and cuts and
    // before the master level and the limiter. Allocates; for renders, not
    // for the audio thread.
    void keepStems(size_t sounds);
    // The stem of sound number over the frames of the last mix (at most
    // chunkFrames), on the stream's frames as mix wrote them: interleaved
    // stereo in 1/stemScale of a 16-bit step. Null for a number not kept.
    const int32_t* stem(SoundNumber number) const;
    static constexpr int32_t stemScale = 256;

    // How many voices play now, cut notes fading out not counted.
    int voicesBusy() const;
    const Limiter& limiter() const { return limiter_; }

private:
    struct Voice {
        const int16_t* frames = nullptr;
        uint32_t count = 0;
        uint64_t at = 0;    // position in the sample, in 1/2^32 frames
        uint64_t step = 0;  // 1 << 32 plays at the recorded pitch
        float left = 0;
        float right = 0;
        SoundNumber sound = 0;
        uint8_t choke = 0;
        uint32_t fade = 0;  // frames of the cut's fade left; 0 when not cut
        uint64_t order = 0;  // when it started: the smallest is the oldest
        uint64_t from = 0;   // the note's frame
        bool playing = false;
    };

    void start(const NoteEvent& note);
    void cut(Voice& voice);
    // Adds voice into sum, frames stereo frames; frees it when it ends.
    void render(Voice& voice, int32_t* sum, uint32_t frames);
    // render, into the sum and into the voice's stem as well.
    void renderStem(Voice& voice, uint32_t frames);
    // Moves the frames of the stems that the last mix left for this one
    // to their start and clears the rest for frames frames.
    void startStems(uint32_t frames);
    // The frames of a tuned voice that is not fading.
    void renderTuned(Voice& voice, int32_t* out, uint32_t frames);
    // The frames of a tuned or fading voice, interpolated where the note
    // falls between the sample's frames (exact says it never does).
    void renderResampled(Voice& voice, int32_t* sum, uint32_t frames, bool exact);
    // mix for at most chunkFrames frames.
    void mixChunk(int16_t* stream, uint32_t frames);
    uint64_t framesLeft(const Voice& voice) const;

    Voice voices[voiceCount];
    Voice fading[voiceCount];  // cut notes playing out their fade
    std::vector<SampleFrames> samples;
    std::vector<NoteEvent> pending;  // by frame, then in the order queued
    // The voices' sum in 1/256ths of a 16-bit step. Fixed point, so that the
    // sum is the same in whatever order the voices took their slots: the
    // live program and the render number the same sounds differently.
    // Both hold at most chunkFrames frames, reserved once.
    static constexpr uint32_t chunkFrames = 4096;
    std::vector<int32_t> sum;
    std::vector<float> bus;
    Limiter limiter_;
    uint32_t fadeFrames_;
    float master;
    uint64_t mixed = 0;
    uint64_t started = 0;
    uint64_t lastHeard = 0;  // the frame after the last one a voice has added to
    uint32_t chunkAt = 0;    // the frame of the chunk the voices add to now
    // Per sound number, lookahead frames held back from the last mix, then
    // this mix's frames, as sum is; a voice of a stem adds into scratch first.
    std::vector<std::vector<int32_t>> stems;
    std::vector<int32_t> scratch;
    uint32_t stemFrames = 0;  // of the last mix
};
