#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The palette's sounds: one per colour picture of data/.
constexpr size_t paletteSize = 8;

// How a sound plays in the mix, as a musician sets it: the defaults leave
// the sample as it was recorded, centred.
struct SoundMix {
    static constexpr int32_t levelOff = -60;  // dB; the lowest level is silence
    static constexpr int32_t levelMax = 6;
    static constexpr int32_t panMax = 100;    // -100 hard left to 100 hard right
    static constexpr int32_t tuneMax = 240;   // tenths of a semitone either way
    static constexpr int32_t chokeGroups = 8;
    static constexpr int32_t midiChannels = 16;
    static constexpr int32_t midiNoteMax = 127;
    // The MIDI channel that stands for the default of the sound's sample.
    static constexpr int32_t midiBySample = -1;

    int32_t level = 0;  // dB, levelOff to levelMax
    int32_t pan = 0;
    int32_t tune = 0;   // tenths of a semitone
    int32_t choke = 0;  // 0 for none, or the group 1 to chokeGroups
    bool mute = false;
    bool solo = false;
    // The MIDI note the sound sends: channel 1 to 16 or 0 for none, note 0
    // to 127. Until set, the default of the sample and its slot (midiFor): a song
    // stored before sounds had MIDI notes sends them as a new one does.
    int32_t midiChannel = midiBySample;
    int32_t midiNote = 0;
    // A note sample's scale (engine/song/Scale.h, 0 for none) and the MIDI
    // note its sample sounds: each row up the grid plays the next degree
    // above it, the bottom row the sample as recorded.
    int32_t scale = 0;
    int32_t scaleRoot = 60;

    bool isDefault() const { return *this == SoundMix(); }
    bool operator==(const SoundMix& other) const
    {
        return level == other.level && pan == other.pan && tune == other.tune && choke == other.choke &&
               mute == other.mute && solo == other.solo && midiChannel == other.midiChannel &&
               midiNote == other.midiNote && scale == other.scale && scaleRoot == other.scaleRoot;
    }
    bool operator!=(const SoundMix& other) const { return !(*this == other); }
};

// A MIDI channel (0 for none) and note.
struct MidiNote {
    int32_t channel = 0;
    int32_t note = 0;

    bool operator==(const MidiNote& other) const { return channel == other.channel && note == other.note; }
    bool operator!=(const MidiNote& other) const { return !(*this == other); }
};

// The MIDI note a sample sends unless its sound says otherwise: the shipped
// drums on channel 10 as the General MIDI drum map has them, the shipped
// note samples on channel 1 at their pitch, any other sample its palette
// slot's drum (by its colour, "color01" to "color08") on channel 10:
// 36, 38, 42, 39, 45, 47, 48, 50. Nothing for a colour of no slot.
MidiNote midiFor(const std::string& sample, const std::string& color);

// A sound: the colour it is drawn with, the sample it plays and how it is
// mixed. The palette holds eight; a song's table holds the ones its cells
// refer to by number. A colour and a sample name one sound: a table holds
// each pair once, and its mix goes with it.
struct SoundCell {
    std::string color;   // name in the Display's colour pictures
    std::string sample;  // name in the SoundBank's samples
    SoundMix mix{};

    // The MIDI note it sends: its mix's, or its sample's default.
    MidiNote midi() const
    {
        if (mix.midiChannel == SoundMix::midiBySample)
            return midiFor(sample, color);
        return MidiNote{mix.midiChannel, mix.midiNote};
    }
    // Sets the MIDI note the mix sends; the sample's default is kept as
    // such, so that one note has one spelling in the mix.
    void setMidi(MidiNote midi)
    {
        const bool bySample = midi == midiFor(sample, color);
        mix.midiChannel = bySample ? SoundMix::midiBySample : midi.channel;
        mix.midiNote = bySample ? 0 : midi.note;
    }

    bool sameSound(const SoundCell& other) const { return color == other.color && sample == other.sample; }
    bool operator==(const SoundCell& other) const { return sameSound(other) && mix == other.mix; }
    bool operator!=(const SoundCell& other) const { return !(*this == other); }
};
