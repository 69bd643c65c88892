#include <iterator>

#include "engine/song/SoundCell.h"

namespace {

// The palette slot a colour stands for, 1 to paletteSize ("color03" is
// slot 3, as the screen names its colour pictures), or 0 for a colour of
// no slot.
size_t slotOf(const std::string& color)
{
    for (size_t slot = 1; slot <= paletteSize; ++slot)
        if (color == "color0" + std::to_string(slot))
            return slot;
    return 0;
}

}  // namespace

MidiNote midiFor(const std::string& sample, const std::string& color)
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
    // A kit of the musician's own plays a drum map's kick, snare, hats,
    // clap and toms from its slots at once.
    static const int32_t slotNotes[paletteSize] = {36, 38, 42, 39, 45, 47, 48, 50};
    const size_t slot = slotOf(color);
    return slot == 0 ? MidiNote{} : MidiNote{10, slotNotes[slot - 1]};
}
