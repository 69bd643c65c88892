#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/mix/SoundNumber.h"
#include "engine/song/SoundCell.h"

class Engine;

// The sound page: one row per sound of the song's table, its sample, one
// field per setting of its mix, then its MIDI channel and note. Up and down move a row, left and right a field (both
// wrap); increase and decrease change the field's value, each change a step
// of the history. On the sample they open the list of sample files, where
// up and down move (left and right a screenful), activating takes the file
// for the row's sound and the menu button leaves the list. The page holds
// only where it stands and the files it offers; the song stays the
// engine's, and whether the page is shown is the engine's view.
class SoundPage {
public:
    // Key is the scale a note sample plays in; with one, Note sets its root.
    enum Field { Sample, Level, Pan, Tune, Choke, Mute, Solo, Key, Channel, Note, FieldCount };
    // The files the screen shows at once, which left and right turn.
    static constexpr size_t listRows = 14;

    // The button's move or change (engine/edit/Buttons.h). Returns the sound
    // whose mix or sample changed, or engine.previewNumber() for the file
    // the list's highlight moved to, to be heard once; or noSound. A change button
    // pressed again before its release is its held repeat: the changes of
    // one hold are one step of the history, and mute and solo turn over
    // only once.
    SoundNumber press(Engine& engine, int button);
    // Ends the hold of a change button.
    void release(int button);

    // Changes field of the row's sound by steps of its unit (1 dB, 5 pan,
    // 0.1 semitone, 1 group, the next scale, 1 channel, 1 note; mute and
    // solo turn over),
    // kept in range; with sameHold the change joins the history's newest
    // step when that is this page's. Returns the sound changed, or noSound
    // when nothing changed.
    SoundNumber change(Engine& engine, int steps, bool sameHold = false) const;

    // A field's value as the page shows it: "-6dB", "off", "L35", "C",
    // "+12.5", "-", "3", "M", "S"; the scale "minor" or "-" for none; the
    // channel "10" or "-" for none, the note "36" (in a scale its root).
    static std::string valueText(const SoundCell& sound, int field);
    static const char* fieldName(int field);

    // The sample files the list offers, by their names in the samples
    // folder; the list, when open, starts over from its first.
    void setFiles(std::vector<std::string> files);
    const std::vector<std::string>& files() const { return files_; }
    bool browsing() const { return browsing_; }
    // Closes the list without a choice.
    void closeList() { browsing_ = false; }
    // The file highlighted in the list, an index into files().
    size_t highlighted() const { return highlighted_; }
    // The highlighted file's name while the list is open, otherwise empty.
    std::string previewSample() const;

    size_t row = 0;
    int field = Level;

private:
    static void changeScale(const SoundCell& sound, int steps, SoundMix& mix);
    void openList(const Engine& engine);
    SoundNumber browse(Engine& engine, int button);
    SoundNumber choose(Engine& engine);

    int held = -1;  // the change button held, -1 for none
    std::vector<std::string> files_;
    bool browsing_ = false;
    size_t highlighted_ = 0;
};
