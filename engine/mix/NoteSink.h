#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mix/SoundNumber.h"

// One note of a generation: this sound, asked for by this cell, starts at
// this frame of the audio stream, and how it plays. The classic voices play
// every note as recorded and ignore the last four.
struct NoteEvent {
    SoundNumber sound;
    uint32_t cell;      // row * cols + column
    uint64_t frame;     // of the stream, at the engine's rate
    float gain = 1;     // linear: 1 as recorded, 0 silent
    float pan = 0;      // -1 hard left to 1 hard right
    float pitch = 1;    // playback rate: 2 an octave up
    uint8_t choke = 0;  // a note of a group 1 to 8 cuts that group's others
    int16_t key = -1;   // the MIDI note of its row in a scale, -1 for the sound's own
};

// A generation's notes, as a sink is handed them: a view of the engine's
// own buffer, valid during the call.
struct NoteBatch {
    const NoteEvent* first = nullptr;
    size_t count = 0;

    const NoteEvent* begin() const { return first; }
    const NoteEvent* end() const { return first + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

// Where the engine's notes go: the live stream's voices, the offline
// render, a test's recorder. A sink is handed each generation's notes as
// one batch, all at one frame: in scan order (the top-left cell first) with
// the classic voices, by sound number with the tracks, one note a sound, or
// for a sound in a scale one a pitch, lowest first.
class NoteSink {
public:
    virtual ~NoteSink() = default;
    // The batch is the engine's and is reused for the next generation: a
    // sink copies what it keeps.
    virtual void play(NoteBatch notes) = 0;
};
