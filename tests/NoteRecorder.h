#pragma once

#include <vector>

#include "engine/mix/NoteSink.h"

// A sink that keeps every note it is handed, in order.
struct NoteRecorder : NoteSink {
    void play(NoteBatch batch) override { notes.insert(notes.end(), batch.begin(), batch.end()); }

    std::vector<NoteEvent> notes;
};
