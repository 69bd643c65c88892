#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Song.h"

// One note of a generation: this sound, asked for by this cell, starts at
// this frame of the audio stream.
struct NoteEvent {
    SoundNumber sound;
    uint32_t cell;   // row * cols + column
    uint64_t frame;  // of the stream, at 22050 frames a second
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
// one batch, in scan order (the top-left cell first), all at one frame.
class NoteSink {
public:
    virtual ~NoteSink() = default;
    // The batch is the engine's and is reused for the next generation: a
    // sink copies what it keeps.
    virtual void play(NoteBatch notes) = 0;
};
