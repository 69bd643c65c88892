/*
 * Turns batches of notes into pairs of note-on and note-off for the sink. follow copies the sound
 * table, the voice model and the note length from the engine, and play works from those copies
 * alone. Until follow has run the table is empty, so play skips every note.
 */
#include "engine/midi/MidiNotes.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

MidiNotes::MidiNotes(MidiSink& out) : out_(out) {}

void MidiNotes::follow(const Engine& engine)
{
    if (tableSeen_ != engine.soundTableChanges()) {
        tableSeen_ = engine.soundTableChanges();
        table_ = engine.soundTable();
        anySolo_ = anySolo(table_);
    }
    model_ = engine.voiceModel();
    // Half a step, at least a frame, so that a note-off never comes before
    // its note-on.
    noteFrames_ = std::max<uint64_t>(1, SampleClock::framesOf(0, engine.pace(), 50));
}

uint8_t MidiNotes::velocity(float gain)
{
    // Written as a negation so that a gain that is not a number gives 0 as well.
    if (!(gain > 0))
        return 0;
    const float db = 20.0f * std::log10(gain);
    // Spreads 72 dB over 126 steps, 1.75 a dB: a gain of 0.5, about -6 dB, comes to 94 steps and
    // velocity 95.
    const long steps = std::lround((db + 60.0f) * 126.0f / 72.0f);
    return static_cast<uint8_t>(1 + std::clamp(steps, 0L, 126L));
}

uint8_t MidiNotes::velocityOf(const NoteEvent& note) const
{
    if (model_ == VoiceModel::Tracks)
        return velocity(note.gain);
    // Sound numbers start at 1; play has checked the range before this lookup.
    const SoundCell& sound = table_[note.sound - 1];
    if (!audible(sound.mix, anySolo_) || sound.mix.level <= SoundMix::levelOff)
        return 0;
    return velocity(std::pow(10.0f, static_cast<float>(sound.mix.level) / 20.0f));
}

void MidiNotes::play(NoteBatch notes)
{
    sent_.assign(table_.size() + 1, false);
    for (const NoteEvent& note : notes) {
        // A sound in a scale sends a note a row, each with its own key.
        const bool scaled = note.key >= 0;
        if (note.sound == noSound || note.sound > table_.size() || (sent_[note.sound] && !scaled))
            continue;
        sent_[note.sound] = true;
        const MidiNote midi = table_[note.sound - 1].midi();
        const uint8_t velocity = velocityOf(note);
        if (midi.channel < 1 || midi.channel > SoundMix::midiChannels || velocity == 0 ||
            note.key > SoundMix::midiNoteMax)
            continue;
        // Channels count from 1 but are sent from 0: channel 10 gives 0x99 for the note-on and
        // 0x89 for the note-off.
        const auto status = static_cast<uint8_t>(midi.channel - 1);
        const auto key = static_cast<uint8_t>((scaled ? note.key : midi.note) & 0x7F);
        out_.send(MidiEvent{note.frame, {static_cast<uint8_t>(0x90 | status), key, velocity}, 3});
        out_.send(MidiEvent{note.frame + noteFrames_, {static_cast<uint8_t>(0x80 | status), key, 0}, 3});
    }
}
