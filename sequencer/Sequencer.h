#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DesktopControls.h"
#include "config/Settings.h"
#include "sequencer/Cursor.h"
#include "sequencer/Grid.h"
#include "sequencer/PresetChooser.h"
#include "sequencer/SoundCell.h"
#include "support/Timer.h"

class Display;
class Settings;
class SoundBank;
struct FontHandle;
struct Pattern;
struct Song;

enum Mode { Stopped = 0, Running = 1, Menu = 2 };
enum PenState { PenPaint = 1, PenErase = 2, PenIdle = 3 };

// The two pens outlive every mode change; both start idle.
extern int cellPen;
extern int soundPen;

// The one screen: the Life grid, the sound layer, the palette, the menu and
// the frame loop that advances, plays and draws them.
class Sequencer {
public:
    // Builds empty grids and the eight-entry palette, prints "pattern N
    // created." and gives the menu panel its alpha from "menu.a".
    Sequencer(Display& display, FontHandle& font, SoundBank& soundBank, const Settings& settings,
              uint8_t patternNumber, uint32_t rows, uint32_t cols, uint8_t loopMode,
              uint32_t loopLength, int32_t tempo, uint32_t selectedSound);

    // The frame loop. Returns 1 when the user quits; never returns otherwise.
    int run();

    void setGeneration(uint32_t n) { generation = n; }
    void setMenuItem(int32_t i) { menuItem = i; }
    void setSelectedSound(uint32_t i) { selectedSound = i; }
    void setLoopMode(uint8_t flag) { loopMode = flag; }
    void setLoopLength(uint32_t n) { loopLength = n; }
    void setTempo(int32_t ms) { tempo = ms; }
    void setPreviousMode(int32_t m) { previousMode = m; }
    void setMode(int32_t m);

    // Input (Input.cpp): takes every queued button event; returns 1 to quit.
    int handleInput();

    // Life (Life.cpp).
    void nextGeneration();
    void advanceGeneration();  // one tick: the next generation or the loop restore

    // Menu (Menu.cpp).
    void clearCells();
    void clearSounds();
    void randomizeCells();
    void randomizeSounds();
    void menuUp();
    void menuDown();
    int activateMenuItem();  // 1 for "exit program!"
    void increaseSetting();
    void decreaseSetting();
    std::string menuLabel(int item) const;

    // Playback (Playback.cpp).
    int step();  // always 0
    void playSounds();

    // Drawing (Render.cpp), all onto the Display's screen.
    void clearScreen();
    void drawBoard();
    void drawStatusBar();
    void drawSounds();
    void drawCells();
    void drawPalette();
    void drawCursor();
    void drawMenuPanel();
    std::string statusText() const;

    // Presets (Presets.cpp). A failure returns its message and changes nothing.
    // The song a save stores: while running the start pattern, which the loop
    // brings back, otherwise the cells as they are; the placed sounds; the settings.
    Song makeSong() const;
    // Takes the song's cells as cells and start pattern, its sounds and
    // settings; the generation count starts over and the mode stays.
    void applySong(const Song& song);
    // Adds the pattern's living cells with its top-left corner at the cursor,
    // wrapping at the edges (and to the start pattern while running).
    std::string stampPattern(const Pattern& pattern);
    // How many different samples the song's sounds name that this run has not loaded.
    size_t missingSamples(const Song& song) const;
    // A ".preset" file is applied, a ".cells" or ".rle" pattern stamped; on
    // success missing holds missingSamples of a loaded song.
    std::string loadFile(const std::string& path, size_t& missing);
    // Saves makeSong atomically to path (the writer makes a missing folder).
    std::string saveFile(const std::string& path) const;
    // presets/autosave.preset, written when the program is left.
    std::string autosave() const;
    // folder + "/preset-NN.preset" with the lowest NN from 01 that names nothing.
    static std::string newPresetPath(const std::string& folder);

    uint8_t patternNumber;
    uint32_t rows;
    uint32_t cols;
    uint32_t generation = 0;
    uint8_t loopMode;
    uint32_t loopLength;
    int32_t tempo;
    uint32_t selectedSound;
    int32_t mode = Stopped;
    int32_t previousMode = Stopped;
    int32_t menuItem = 0;
    Display& display;
    FontHandle& font;
    const Settings& settings;
    SoundBank& soundBank;
    Cursor cursor;
    Grid<int32_t> cells;
    Grid<int32_t> savedCells;
    Grid<SoundCell> sounds;
    std::vector<SoundCell> palette;
    Timer timer;
    // Stands in for the handheld's joystick driver on a desktop.
    DesktopControls controls;
    // Open in the menu's place while a preset is being loaded or saved.
    PresetChooser chooser;

private:
    // Input helpers (Input.cpp).
    int handlePress(int button);
    void handleRelease(int button);
    void moveCursor(int button);
    void applyPens(int32_t& cell, SoundCell& sound);
    void placeSound(SoundCell& sound);
    void startRunning();
    void stopRunning();

    Uint32 backgroundColor() const;
    Uint32 foregroundColor() const;
    Uint32 configColor(const Settings::Colour& colour) const;
};
