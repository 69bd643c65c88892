#pragma once

#include <SDL/SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/StreamOutput.h"
#include "config/Settings.h"
#include "engine/Engine.h"
#include "engine/edit/Buttons.h"
#include "engine/edit/StatusLine.h"
#include "engine/midi/MidiClock.h"
#include "engine/midi/MidiNotes.h"
#include "engine/mix/VolumeRamp.h"
#include "engine/song/StartValues.h"
#include "engine/time/ClockFollower.h"
#include "midi/MidiPorts.h"
#include "platform/DesktopControls.h"
#include "sequencer/PresetChooser.h"

class Display;
class SoundBank;
struct FontHandle;

// The one screen: feeds the engine the buttons and the time, draws its
// state, plays the sounds it asks for, and runs the frame loop.
class Sequencer {
public:
    // Builds the engine with the eight-entry palette and gives the menu
    // panel its alpha from "menu.a".
    Sequencer(Display& display, FontHandle& font, SoundBank& soundBank, const Settings& settings,
              const StartValues& start);

    // The frame loop. Returns 1 when the user quits; never returns otherwise.
    // With "frame.delay" above 0 a frame whose picture would not change is
    // neither drawn nor shown, and the loop sleeps up to that long, until
    // the next generation or a note's end is due.
    int run();
    // One pass of it: input, the clock, the picture when it changed, the
    // sleep. Returns 1 when the user quits, otherwise 0.
    int frame(int frameDelay);
    // Set by a test's signal (GLIDERBEAT_TEST_STALL): the frame loop's next
    // pass stands still for two seconds, as a machine under load may hold
    // it, while the audio and MIDI threads go on.
    static std::atomic<bool> standStill;
    // Draws the whole picture of the current state onto the screen.
    void drawFrame();

    // Input (Sequencer.cpp): takes queued button events until one ends the
    // frame's input; returns 1 to quit. Marks the picture stale for every
    // button event, and when the window was exposed and lost its picture.
    int handleInput();

    // Playback (Playback.cpp): advances the engine by the sample clock of
    // the output's stream, which plays the notes it sends. Returns 1 when a
    // generation advanced, otherwise 0.
    int step();
    // Milliseconds until the next generation is due (0 when it is), or
    // longest when it is later or none is coming.
    uint32_t untilDue(uint32_t longest);
    // From now on sends the notes and the clock to ports that send, and
    // follows a clock coming in at ports that receive; tell says the lines
    // of a system that went away or came back.
    void attachMidi(MidiPorts& ports, std::function<void(const std::string&)> tell);
    // Before leaving: a clock sent out stops, and what is queued leaves.
    void closeMidi();
    // From now on keeps to session's beat clock while the engine's link()
    // is on; the caller keeps ownership, for as long as the Sequencer runs.
    void attachSession(SessionClock& clock) { session = &clock; }

    // Drawing (Render.cpp), all onto the Display's screen.
    void clearScreen();
    void drawBoard();
    void drawStatusBar();
    void drawSounds();
    void drawCells();
    void drawPalette();
    // The next generation over the grid: the cells to be born and to die.
    void drawGhosts();
    void drawCursor();
    void drawMenuPanel();
    // The sound page over the whole screen: a row per sound, its colour,
    // sample and mix, the field being changed marked; or its list of sample
    // files while open.
    void drawSoundPage();
    void drawSampleList();
    // The engine's note on the right of the bottom band, from the first
    // frame that sees a new one until noteDuration milliseconds later; now
    // is SDL's clock. Nothing else moves for it.
    void drawNote(Uint32 now);
    bool noteShown(Uint32 now) const;
    std::string statusText() const;
    class TableFirst;
    // Ahead of the status, in a song of patterns or a chain: the pattern,
    // the chain's place and the choice waiting, which blinks ("p2 3/5 >4 ").
    std::string patternText() const;
    // Whether a waiting choice shows in this half of its blink, by SDL's clock.
    bool blinkOn() const;
    // The top band's right end: "128.0 bpm 1/16", the step as a note value,
    // and "swing 66" when not straight; "133.0 ext 1/16" while an incoming
    // clock leads.
    std::string tempoText() const;
    // The bottom band's right end: the step within the loop ("step 3/8"), or
    // the steps since the start with the loop off, while running; stopped,
    // the trigger lane instead; then the sample under the cursor, without
    // its ending ("-" for none).
    std::string positionText() const;
    // What the bands show of positionText and of the selected sound's file
    // name: shortened, the name first, so that a blank's width stays clear
    // between them and the status text or the tempo, always drawn whole.
    std::string shownPosition() const;
    std::string shownSampleName() const;
    // The steps of a run from the painted pattern on which the cell under
    // the cursor sounds: "x..x..x." for a loop of 8, the first 16 steps
    // with the loop off.
    std::string triggerLane() const;

    // Presets (Presets.cpp). A failure carries its message and changes nothing.
    // How many different samples the song's sounds name that this run has not loaded.
    size_t missingSamples(const Song& song) const;
    // A ".preset" file is applied, a ".cells" or ".rle" pattern stamped.
    // Gives missingSamples of a loaded song (0 for a pattern).
    Result<size_t> loadFile(const std::string& path);
    // Saves the engine's song atomically to path (the writer makes a missing folder).
    Status saveFile(const std::string& path) const;
    // presets/autosave.preset, written when the program is left.
    Status autosave() const;

    Engine engine;
    Display& display;
    FontHandle& font;
    const Settings& settings;
    SoundBank& soundBank;
    // Stands in for the handheld's joystick driver on a desktop.
    DesktopControls controls;
    // Shown in the menu's place while a preset is being loaded or saved
    // (View::Chooser).
    PresetChooser chooser;
    // Lists the files of the samples folder for the sound page's list.
    void offerSampleFiles();
    // Opens the chooser in the menu's place.
    void openChooser(PresetChooser::Kind kind);
    // The pattern number given at start, which start-up prints.
    uint8_t patternNumber;
    // What the engine and the screen have to say, shown on the bottom band.
    StatusLine status;
    // Sets the volume, kept within 0 to fullVolume, with a message of the
    // level; the volume buttons step it by one, in the menu too.
    void setVolume(int level);
    static constexpr int fullVolume = VolumeRamp::unity;
    int volume = fullVolume;  // 0 silent to 8 full
    // The next generation drawn over the grid, switched by its button.
    bool ghosts = false;
    // How long a note stays, and until when the current one does: a frame
    // loop that rests must draw again when a note comes (status.count()
    // differs from noteSeen) and when it goes (noteUntil).
    static constexpr Uint32 noteDuration = 1500;
    uint32_t noteSeen = 0;
    Uint32 noteUntil = 0;
    // The stream's last stage: the voices the engine's notes start, and the
    // volume.
    StreamOutput output;
    // Set when the picture shown no longer matches the state.
    bool pictureStale = true;

private:
    PressResult pressButton(Button button);
    // positionText's two parts: the step or the lane with a blank after it,
    // and the sample's name.
    std::string positionLead() const;
    std::string cursorSampleName() const;
    // Frames ahead of the stream's position that a generation is due.
    uint64_t clockLead() const;
    // The frame before which a step due has missed its moment, at stream
    // position now.
    uint64_t missedBefore(uint64_t now) const;
    // Feeds the follower what came in and lets the engine follow it.
    void followMidi(uint64_t now);
    // Looks the pictures and samples of the engine's sounds up again when
    // its table changed; index 0 stands for no sound.
    void refreshSounds();

    // The MIDI ports, when open: the notes go there through midiNotes, the
    // clock from midiClock, and a clock coming in reaches clockFollower.
    MidiPorts* midi = nullptr;
    // Says that a MIDI system went away or came back.
    std::function<void(const std::string&)> tellMidi;
    std::unique_ptr<MidiNotes> midiNotes;
    MidiClock midiClock;
    ClockFollower clockFollower;
    SessionClock* session = nullptr;

    std::vector<SDL_Surface*> soundPictures;
    uint32_t soundTableSeen = 0;
    // The file the sound page's list previews, whose frames follow the table's.
    std::string previewSeen;
    // The engine's note count when the picture was last drawn, and whether
    // that picture shows a note, which must go when its time is up.
    uint32_t noteCountDrawn = 0;
    // The trigger lanes of every cell, and what they were played from.
    mutable std::vector<uint32_t> lanes;
    mutable std::vector<int32_t> lanePattern;
    mutable SongSettings laneSettings;
    bool noteOnScreen = false;
    bool blinkDrawn = false;

    Uint32 backgroundColor() const;
    Uint32 foregroundColor() const;
    Uint32 configColor(const Settings::Colour& colour) const;
};
