#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "audio/SoundBank.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "engine/edit/Buttons.h"
#include "engine/mix/AudioFormat.h"
#include "engine/song/StartValues.h"
#include "sequencer/Sequencer.h"
#include "support/DirectoryLister.h"

// Everything the shell builds before the first frame, in the shell's order,
// from the working directory (a private copy of the run directory).
struct BenchWorld {
    BenchWorld()
    {
        DirectoryLister lister;
        forceWindowScale();
        config = std::make_unique<Config>("config.ini");
        [[maybe_unused]] const Status loaded = config->load();
        settings = std::make_unique<Settings>(*config);
        display = std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, *settings);
        fontHandle.font = makeFont(display->image("font"));
        const uint32_t rate = settings->rate();
        soundBank = std::make_unique<SoundBank>(lister, static_cast<int>(rate), AUDIO_S16LSB, 2,
                                                static_cast<int>(AudioFormat::bufferFrames(rate)));
        StartValues start;
        start.rate = rate;
        sequencer = std::make_unique<Sequencer>(*display, fontHandle, *soundBank, *settings, start);
    }

    ~BenchWorld()
    {
        sequencer.reset();
        soundBank.reset();
        delete fontHandle.font;
        display.reset();
    }

    // GLIDERBEAT_WINDOW_SCALE, or 1, so that figures do not depend on the
    // desktop a video driver reports (sdl12-compat's dummy driver reports
    // 1024 by 768). The first of two lines with one key counts.
    static void forceWindowScale()
    {
        const char* scale = std::getenv("GLIDERBEAT_WINDOW_SCALE");
        std::ostringstream shipped;
        shipped << std::ifstream("config.ini").rdbuf();
        std::ofstream("config.ini") << "window.scale = [" << (scale ? scale : "1") << "]\n" << shipped.str();
    }

    // Every cell alive and carrying a sound, the palette used in turn.
    void fillBoard()
    {
        Engine& e = sequencer->engine;
        for (uint32_t r = 0; r < e.rows(); ++r) {
            for (uint32_t c = 0; c < e.cols(); ++c) {
                e.setCell(r, c, 1);
                e.setStartCell(r, c, 1);
                e.setSound(r, c, static_cast<SoundNumber>((r * e.cols() + c) % e.palette().size() + 1));
            }
        }
    }

    // Loop length 1 puts the full board back on every advance, so that each
    // advance triggers all 1040 cells; the board runs.
    void prepareAdvance()
    {
        fillBoard();
        sequencer->engine.setLoopMode(1);
        sequencer->engine.setLoopLength(1);
        sequencer->engine.press(ButtonStartStop);
    }

    std::unique_ptr<Config> config;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Display> display;
    FontHandle fontHandle;
    std::unique_ptr<SoundBank> soundBank;
    std::unique_ptr<Sequencer> sequencer;
};
