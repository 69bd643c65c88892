#pragma once

#include <cstdint>
#include <vector>

#include "engine/MidiEvent.h"
#include "engine/NoteSink.h"
#include "engine/SoundCell.h"

class Engine;

// Turns the engine's notes into MIDI notes: for each sound of a batch that
// has a MIDI channel, one note-on at the note's frame, with a velocity from
// its gain, and its note-off a note length later. A silent note (a muted
// sound, one left out by a solo) sends nothing.
class MidiNotes : public NoteSink {
public:
    explicit MidiNotes(MidiSink& out);
    // Takes the engine's sound table and, as the note length, half a step
    // of its pace; cheap when neither changed.
    void follow(const Engine& engine);
    void play(NoteBatch notes) override;

private:
    MidiSink& out_;
    std::vector<SoundCell> table_;
    uint32_t tableSeen_ = 0;
    uint64_t noteFrames_ = 0;
};
