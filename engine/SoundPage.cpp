#include "engine/SoundPage.h"

#include <algorithm>
#include <cstdio>

#include "engine/edit/Buttons.h"
#include "engine/song/Scale.h"

SoundNumber SoundPage::press(Engine& engine, int button)
{
    const size_t rows = engine.soundTable().size();
    if (rows == 0)
        return noSound;
    row = std::min(row, rows - 1);
    const bool repeat = button == held;
    held = button == ButtonSoundPen || button == ButtonCellPen ? button : -1;
    // A switch held down would flip at every repeat, each flip heard.
    if (repeat && (field == Mute || field == Solo))
        return noSound;
    switch (button) {
    case ButtonUp: row = row > 0 ? row - 1 : rows - 1; return noSound;
    case ButtonDown: row = row + 1 < rows ? row + 1 : 0; return noSound;
    case ButtonLeft: field = field > 0 ? field - 1 : FieldCount - 1; return noSound;
    case ButtonRight: field = field + 1 < FieldCount ? field + 1 : 0; return noSound;
    case ButtonSoundPen: return change(engine, 1, repeat);
    case ButtonCellPen: return change(engine, -1, repeat);
    default: return noSound;
    }
}

void SoundPage::release(int button)
{
    if (button == held)
        held = -1;
}

// A scale starts from the sound's MIDI note, which names its sample's
// pitch; without one the root goes back to its default, so that the mix is
// a plain one again.
void SoundPage::changeScale(const SoundCell& sound, int steps, SoundMix& mix)
{
    const int32_t was = mix.scale;
    mix.scale = std::clamp(mix.scale + steps, Scale::none, Scale::count());
    if (was == Scale::none && mix.scale != Scale::none)
        mix.scaleRoot = sound.midi().note;
    if (mix.scale == Scale::none)
        mix.scaleRoot = SoundMix().scaleRoot;
}

SoundNumber SoundPage::change(Engine& engine, int steps, bool sameHold) const
{
    const SoundNumber number = static_cast<SoundNumber>(row + 1);
    const SoundCell* sound = engine.sound(number);
    if (sound == nullptr)
        return noSound;
    SoundMix mix = sound->mix;
    switch (field) {
    case Level: mix.level = std::clamp(mix.level + steps, SoundMix::levelOff, SoundMix::levelMax); break;
    case Pan: mix.pan = std::clamp(mix.pan + 5 * steps, -SoundMix::panMax, SoundMix::panMax); break;
    case Tune: mix.tune = std::clamp(mix.tune + steps, -SoundMix::tuneMax, SoundMix::tuneMax); break;
    case Choke: mix.choke = std::clamp(mix.choke + steps, 0, SoundMix::chokeGroups); break;
    case Mute: mix.mute = !mix.mute; break;
    case Solo: mix.solo = !mix.solo; break;
    case Key: changeScale(*sound, steps, mix); break;
    case Note:
        if (mix.scale != Scale::none) {
            mix.scaleRoot = std::clamp(mix.scaleRoot + steps, 0, SoundMix::midiNoteMax);
            break;
        }
        [[fallthrough]];
    case Channel: {
        SoundCell changed = *sound;
        MidiNote midi = sound->midi();
        if (field == Channel)
            midi.channel = std::clamp(midi.channel + steps, 0, SoundMix::midiChannels);
        else
            midi.note = std::clamp(midi.note + steps, 0, SoundMix::midiNoteMax);
        changed.setMidi(midi);
        mix = changed.mix;
        break;
    }
    default: return noSound;
    }
    if (mix == sound->mix)
        return noSound;
    engine.setSoundMix(number, mix, sameHold);
    return number;
}

std::string SoundPage::valueText(const SoundCell& sound, int field)
{
    const SoundMix& mix = sound.mix;
    char text[16] = "";
    switch (field) {
    case Level:
        if (mix.level <= SoundMix::levelOff)
            return "off";
        std::snprintf(text, sizeof text, "%+ddB", static_cast<int>(mix.level));
        return mix.level == 0 ? "0dB" : text;
    case Pan:
        if (mix.pan == 0)
            return "C";
        std::snprintf(text, sizeof text, "%c%d", mix.pan < 0 ? 'L' : 'R', static_cast<int>(mix.pan < 0 ? -mix.pan : mix.pan));
        return text;
    case Tune: {
        if (mix.tune == 0)
            return "0";
        const int size = mix.tune < 0 ? -mix.tune : mix.tune;
        std::snprintf(text, sizeof text, "%c%d.%d", mix.tune < 0 ? '-' : '+', size / 10, size % 10);
        return text;
    }
    case Choke: return mix.choke == 0 ? "-" : std::to_string(mix.choke);
    case Mute: return mix.mute ? "M" : "-";
    case Solo: return mix.solo ? "S" : "-";
    case Key: return mix.scale == Scale::none ? "-" : Scale::shortName(mix.scale);
    case Channel: return sound.midi().channel == 0 ? "-" : std::to_string(sound.midi().channel);
    case Note: return std::to_string(mix.scale != Scale::none ? mix.scaleRoot : sound.midi().note);
    default: return "";
    }
}

const char* SoundPage::fieldName(int field)
{
    static const char* const names[] = {"level", "pan", "tune", "choke", "mute", "solo", "key", "channel", "note"};
    return field >= 0 && field < FieldCount ? names[field] : "";
}
