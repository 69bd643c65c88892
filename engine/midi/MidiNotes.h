#pragma once

#include <cstdint>
#include <vector>

#include "engine/mix/NoteSink.h"
#include "engine/mix/VoiceModel.h"
#include "engine/song/SoundCell.h"
#include "engine/time/MidiEvent.h"

class Engine;

// Turns the engine's notes into MIDI notes: for each sound of a batch that
// has a MIDI channel, one note-on at the note's frame, with a velocity from
// its gain, and its note-off a note length later; a sound in a scale sends
// one for each of its notes, on the key of its row. A silent note (a muted
// sound, one left out by a solo) sends nothing. The note-off goes out with
// its note-on, stamped ahead: a sink that plays them in time keeps them by
// frame.
class MidiNotes : public NoteSink {
public:
    explicit MidiNotes(MidiSink& out);
    // Takes the engine's sound table and, as the note length, half a step
    // of its pace; cheap when neither changed.
    void follow(const Engine& engine);
    void play(NoteBatch notes) override;

    // The velocity, 1 to 127, of a note of gain (1 as recorded): in steps
    // even in dB, from -60 dB (1) to the loudest a note gets, +12 dB (127),
    // so 0 dB gives 106.
    static uint8_t velocity(float gain);

private:
    // The velocity of number's note, or 0 for none: the tracks' notes carry
    // their gain, the classic ones are looked up in the table, mute and
    // solo too.
    uint8_t velocityOf(const NoteEvent& note) const;

    MidiSink& out_;
    std::vector<SoundCell> table_;
    uint32_t tableSeen_ = UINT32_MAX;
    uint64_t noteFrames_ = 0;
    VoiceModel model_ = VoiceModel::Tracks;
    bool anySolo_ = false;
    // The sounds a batch has sent, so that each sends once.
    std::vector<bool> sent_;
};
