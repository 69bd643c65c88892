#pragma once

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RunDirectory.h"
#include "audio/SoundBank.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "engine/mix/AudioFormat.h"
#include "engine/song/StartValues.h"
#include "sequencer/Sequencer.h"
#include "support/DirectoryLister.h"

// Everything the shell builds before the first frame, made from a private
// copy of the run directory with the real SDL libraries, exactly as the
// program builds it: 26 by 40 cells, loop mode on, loop length 8, tempo 200.
class SequencerWorld : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        config = std::make_unique<Config>("config.ini");
        ASSERT_EQ(config->load().error(), "");
        settings = std::make_unique<Settings>(*config);
        // The frames these tests pin are those of the older rate.
        settings->audioRate = "22050";
        configure(*settings);
        display = std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, *settings);
        ASSERT_EQ(display->missingImage(), "");
        fontHandle.font = makeFont(display->image("font"));
        ASSERT_NE(fontHandle.font, nullptr);
        const uint32_t rate = settings->rate();
        soundBank = std::make_unique<SoundBank>(lister, static_cast<int>(rate), AUDIO_S16LSB, 2,
                                                static_cast<int>(AudioFormat::bufferFrames(rate)));
        start.rate = rate;
        sequencer = std::make_unique<Sequencer>(*display, fontHandle, *soundBank, *settings, start);
    }

    // Changes the settings read from config.ini before anything is built.
    virtual void configure(Settings&) {}

    void TearDown() override
    {
        sequencer.reset();
        soundBank.reset();
        // The mixer counts its openings; close it so the next SetUp in this
        // process opens the device, and its driver, anew.
        Mix_CloseAudio();
        delete fontHandle.font;
        display.reset();
        settings.reset();
        config.reset();
        SDL_Quit();
    }

    // Queues a press (or release) of a joystick button.
    static void pushButton(int button, bool pressed = true)
    {
        SDL_Event event{};
        event.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.which = 0;
        event.jbutton.button = static_cast<Uint8>(button);
        event.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    // The bank's names in the order the palette takes them.
    static std::vector<std::string> sampleNames(const SoundBank& bank)
    {
        std::vector<std::string> names;
        for (const auto& [name, chunk] : bank.chunks)
            names.push_back(name);
        return names;
    }

    RunDirectory runDirectory;
    DirectoryLister lister;
    std::unique_ptr<Config> config;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Display> display;
    FontHandle fontHandle;
    std::unique_ptr<SoundBank> soundBank;
    StartValues start;  // what the sequencer was made from
    std::unique_ptr<Sequencer> sequencer;
};
