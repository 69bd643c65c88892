/*
 * Turns button presses into moves over a table of sounds and into edits of the sound under the
 * cursor, and writes the values out as text. A press moves the row or field or goes on to change;
 * while the list of files is open, browse gets the button instead. Edits are made on a copy and
 * handed to the engine, and the sound number travels back through press so that the caller can
 * play it. The button held is remembered between presses until release, which is how repeats are
 * told from new changes. Rows count from 0, sound numbers from 1.
 */
#include "engine/SoundPage.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/Engine.h"
#include "engine/edit/Buttons.h"
#include "engine/song/Scale.h"

namespace {

// The buttons that open the list from the sample's field: the ones that
// change a value, and activating.
bool opensList(int button)
{
    return button == ButtonSoundPen || button == ButtonCellPen || button == ButtonStartStop ||
           button == ButtonSelect;
}

}  // namespace

SoundNumber SoundPage::press(Engine& engine, int button)
{
    const size_t rows = engine.soundTable().size();
    if (rows == 0)
        return noSound;
    // The table may have become shorter since the last press, so the row is brought back into it
    // before anything uses it.
    row = std::min(row, rows - 1);
    if (browsing_)
        return browse(engine, button);
    const bool repeat = button == held;
    // Any other button forgets the hold: increase, down, increase makes two steps of the history
    // even without a release between them.
    held = button == ButtonSoundPen || button == ButtonCellPen ? button : -1;
    // A switch held down would flip at every repeat, each flip heard.
    if (repeat && (field == Mute || field == Solo))
        return noSound;
    if (field == Sample && opensList(button)) {
        openList(engine);
        return noSound;
    }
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
    // Only the step from none to a scale takes the note over; going on from one scale to the next
    // keeps a root the user has set.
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
    // The clamp also meets values off the grid of five: 98 and one step up gives 100, and a step
    // down from there 95.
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
        // Without a scale the field edits the sound's own MIDI note, by the same path as the
        // channel.
        [[fallthrough]];
    case Channel: {
        // The MIDI values are set through a copy of the whole sound, of which only the mix is
        // kept, as that is all the engine is given.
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
    // A step against the end of a range leaves the mix equal, so it never reaches the engine and
    // nothing is reported as changed.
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
        // The format always writes a sign, so zero would come out as +0dB.
        return mix.level == 0 ? "0dB" : text;
    case Pan:
        if (mix.pan == 0)
            return "C";
        std::snprintf(text, sizeof text, "%c%d", mix.pan < 0 ? 'L' : 'R', static_cast<int>(mix.pan < 0 ? -mix.pan : mix.pan));
        return text;
    case Tune: {
        if (mix.tune == 0)
            return "0";
        // The sign is written apart from the digits, since dividing -5 by 10 gives 0 and would
        // lose it: -5 becomes -0.5, and 125 becomes +12.5.
        const int size = mix.tune < 0 ? -mix.tune : mix.tune;
        std::snprintf(text, sizeof text, "%c%d.%d", mix.tune < 0 ? '-' : '+', size / 10, size % 10);
        return text;
    }
    case Choke: return mix.choke == 0 ? "-" : std::to_string(mix.choke);
    case Mute: return mix.mute ? "M" : "-";
    case Solo: return mix.solo ? "S" : "-";
    case Key: return mix.scale == Scale::none ? "-" : Scale::shortName(mix.scale);
    case Channel: return sound.midi().channel == 0 ? "-" : std::to_string(sound.midi().channel);
    // The same choice as in change, so that the number shown is the one the buttons move.
    case Note: return std::to_string(mix.scale != Scale::none ? mix.scaleRoot : sound.midi().note);
    case Sample: return sound.sample;
    default: return "";
    }
}

const char* SoundPage::fieldName(int field)
{
    // The names stand in the order of the enum Field, which indexes them; a new field needs its
    // name at the same place.
    static const char* const names[] = {"sample", "level", "pan", "tune", "choke", "mute", "solo", "key", "channel", "note"};
    return field >= 0 && field < FieldCount ? names[field] : "";
}

void SoundPage::setFiles(std::vector<std::string> files)
{
    files_ = std::move(files);
    // The new list may be shorter, and the old index could lie past its end.
    highlighted_ = 0;
}

// The engine asks for this when it plays the audition, as browse returns only the preview's number
// and not which file it means.
std::string SoundPage::previewSample() const
{
    return browsing_ && highlighted_ < files_.size() ? files_[highlighted_] : std::string();
}

// The list opens on the row's own sample when it is among the files, so
// that a look around can end where it began.
void SoundPage::openList(const Engine& engine)
{
    const SoundCell* sound = engine.sound(static_cast<SoundNumber>(row + 1));
    const auto own = sound != nullptr ? std::find(files_.begin(), files_.end(), sound->sample) : files_.end();
    highlighted_ = own != files_.end() ? static_cast<size_t>(own - files_.begin()) : 0;
    browsing_ = true;
}

// Up and down wrap; a screenful stops at the ends, as in the preset lists.
SoundNumber SoundPage::browse(Engine& engine, int button)
{
    const size_t count = files_.size();
    const size_t was = highlighted_;
    // With no files count - 1 would wrap round to a huge index, so only the menu button, which
    // leaves the list, gets through.
    if (count == 0 && button != ButtonMenu)
        return noSound;
    switch (button) {
    case ButtonUp: highlighted_ = highlighted_ > 0 ? highlighted_ - 1 : count - 1; break;
    case ButtonDown: highlighted_ = highlighted_ + 1 < count ? highlighted_ + 1 : 0; break;
    // Compared before subtracting because the index is unsigned. Of 20 files with index 10
    // highlighted, left goes to 0 and right to 19.
    case ButtonLeft: highlighted_ = highlighted_ >= listRows ? highlighted_ - listRows : 0; break;
    case ButtonRight: highlighted_ = std::min(highlighted_ + listRows, count - 1); break;
    case ButtonStartStop:
    case ButtonSelect: return choose(engine);
    case ButtonMenu: browsing_ = false; return noSound;
    default: return noSound;
    }
    return highlighted_ != was ? engine.previewNumber() : noSound;
}

SoundNumber SoundPage::choose(Engine& engine)
{
    // The list closes whatever comes of the choice; the engine refuses the sample the sound
    // already has, or one that another sound of the same colour plays, and then nothing is heard.
    browsing_ = false;
    if (highlighted_ >= files_.size())
        return noSound;
    const SoundNumber number = static_cast<SoundNumber>(row + 1);
    return engine.setSoundSample(number, files_[highlighted_]) ? number : noSound;
}
