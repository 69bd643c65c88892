#include <iterator>

#include "engine/song/SoundCell.h"

MidiNote midiFor(const std::string& sample)
{
    struct Default {
        const char* sample;
        MidiNote midi;
    };
    static const Default defaults[] = {
        {"1-kick.wav", {10, 36}},  {"2-snare.wav", {10, 38}}, {"3-hat.wav", {10, 42}},
        {"4-clap.wav", {10, 39}},  {"5-note-a.wav", {1, 57}}, {"6-note-c.wav", {1, 60}},
        {"7-note-d.wav", {1, 62}}, {"8-note-e.wav", {1, 64}},
    };
    for (const Default& entry : defaults)
        if (sample == entry.sample)
            return entry.midi;
    return MidiNote{};
}
