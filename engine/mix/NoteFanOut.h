#pragma once

#include "engine/mix/NoteSink.h"

// Hands each batch to two sinks in turn: the stream's voices and the MIDI
// notes, say.
class NoteFanOut : public NoteSink {
public:
    NoteFanOut(NoteSink& first, NoteSink& second) : first_(first), second_(second) {}
    void play(NoteBatch notes) override
    {
        first_.play(notes);
        second_.play(notes);
    }

private:
    NoteSink& first_;
    NoteSink& second_;
};
