#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "EngineModes.h"
#include "EngineReplay.h"
#include "SequencerWorld.h"
#include "engine/edit/Buttons.h"

namespace {

using SequencerConstruction = SequencerWorld;
using SequencerFrameLoop = SequencerWorld;

TEST_F(SequencerConstruction, StartsEmptyAndStopped)
{
    const Engine& s = sequencer->engine;
    for (int32_t cell : s.cells().data)
        ASSERT_EQ(cell, 0);
    for (int32_t cell : s.startPattern().data)
        ASSERT_EQ(cell, 0);
    for (SoundNumber sound : s.sounds().data)
        ASSERT_EQ(sound, noSound);
    EXPECT_EQ(s.cells().data.size(), 26u * 40u);
    EXPECT_EQ(s.cursor().column, 0);
    EXPECT_EQ(s.cursor().row, 0);
    EXPECT_EQ(modeOf(s), Stopped);
    EXPECT_EQ(transportMode(s), Stopped);
    EXPECT_EQ(s.menu().item(), 0);
    EXPECT_EQ(s.transport().generation(), 0u);
    EXPECT_EQ(s.loopMode(), 1);
    EXPECT_EQ(s.loopLength(), 8u);
    EXPECT_EQ(s.tempo(), 200);
    EXPECT_EQ(s.selectedSound(), 0u);
    EXPECT_EQ(s.cellPen(), PenIdle);
    EXPECT_EQ(s.soundPen(), PenIdle);

    const std::vector<std::string> samples = sampleNames(*soundBank);
    ASSERT_GE(samples.size(), 8u);
    ASSERT_EQ(s.palette().size(), 8u);
    EXPECT_EQ(s.soundTable(), s.palette());
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(s.palette()[k].color, "color0" + std::to_string(k + 1));
        EXPECT_EQ(s.palette()[k].sample, samples[k]);
    }

    SDL_Surface* panel = display->image("pattern_menu");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->flags & SDL_SRCALPHA);
    EXPECT_EQ(panel->format->alpha, config->getInt("menu.a") & 0xFF);

    // The program prints the start-up lines; the screen prints nothing.
    testing::internal::CaptureStdout();
    Sequencer another(*display, fontHandle, *soundBank, *settings, start);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// With fewer than eight names an entry starts over from the first name,
// separately for pictures and samples; with none its names stay empty, so it
// draws and plays nothing.
TEST_F(SequencerConstruction, PaletteFromFewerThanEightNames)
{
    struct Restore {
        ~Restore()
        {
            bank.chunks = chunks;
            shown.colorImages = colors;
        }
        SoundBank& bank;
        Display& shown;
        std::map<std::string, Mix_Chunk*> chunks;
        std::map<std::string, SDL_Surface*> colors;
    } restore{*soundBank, *display, soundBank->chunks, display->colorImages};

    // Byte order: the capital letter first, whatever the order of loading.
    soundBank->chunks = {{"kick.wav", nullptr}, {"hat.wav", nullptr}, {"Snare.wav", nullptr}};
    display->colorImages.erase(display->colorImages.find("color06"), display->colorImages.end());
    const char* samples[] = {"Snare.wav", "hat.wav", "kick.wav"};
    testing::internal::CaptureStdout();
    Sequencer fewer(*display, fontHandle, *soundBank, *settings, start);
    testing::internal::GetCapturedStdout();
    const std::vector<SoundCell>& palette = fewer.engine.palette();
    ASSERT_EQ(palette.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(palette[k].color, "color0" + std::to_string(k % 5 + 1)) << k;
        EXPECT_EQ(palette[k].sample, samples[k % 3]) << k;
    }

    soundBank->chunks.clear();
    display->colorImages.clear();
    testing::internal::CaptureStdout();
    Sequencer none(*display, fontHandle, *soundBank, *settings, start);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(none.engine.palette().size(), 8u);
    for (const SoundCell& entry : none.engine.palette()) {
        EXPECT_EQ(entry.color, "");
        EXPECT_EQ(entry.sample, "");
    }
    none.engine.setCell(0, 0, 1);
    none.engine.setSound(0, 0, 1);
    none.engine.press(ButtonStartStop);
    EXPECT_EQ(none.step(), 1);
}

// Drives the whole frame loop with queued presses that each end a frame's
// input (none does in Stopped), then a quit. With a negative tempo every
// frame that steps sounds one step: the painted pattern first (the shipped
// loop.start), then a generation each.
TEST_F(SequencerFrameLoop, StepsWhileRunningAndBehindTheMenuOverARunningSequence)
{
    struct Case {
        const char* name;
        int32_t mode;
        int32_t previousMode;
        uint32_t generations;
    };
    const Case cases[] = {
        {"running", Running, Stopped, 2},
        {"stopped", Stopped, Running, 0},
        // The stopped case quits before its first step, so the clock goes
        // on from the running case's: no first step, three advances.
        {"menu over running", Menu, Running, 3},
        {"menu over stopped", Menu, Stopped, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Engine& s = sequencer->engine;
        setMode(s, test.previousMode);
        setMode(s, test.mode);
        s.setMenuItem(menuRow(s, "load preset"));  // buttons 14 and 15 change nothing there
        s.setLoopMode(0);
        s.setTempo(-1);
        s.setGeneration(0);
        for (int frame = 0; frame < 3; ++frame)
            pushButton(14);
        pushButton(9);
        EXPECT_EQ(sequencer->run(), 1);
        EXPECT_EQ(s.transport().generation(), test.generations);
        EXPECT_EQ(modeOf(s), test.mode);
    }
}

// "frame.delay" sleeps that long after every frame shown; a busy machine can
// only make the frames longer, never shorter.
TEST_F(SequencerFrameLoop, SleepsTheConfiguredDelayAfterEveryFrame)
{
    settings->frameDelay = 20;
    Engine& s = sequencer->engine;
    setMode(s, Menu);
    s.setMenuItem(8);
    for (int frame = 0; frame < 5; ++frame)
        pushButton(14);
    pushButton(9);
    const Uint32 start = SDL_GetTicks();
    EXPECT_EQ(sequencer->run(), 1);
    EXPECT_GE(SDL_GetTicks() - start, 5u * 20u);
}

// With "frame.delay" above 0 a frame is drawn and shown only when its
// picture changed: after a button event, an advance, a note come or gone,
// or an expose of the window. Each case marks the screen after a frame was shown, does what it
// names and runs one frame; the mark is gone when that frame drew.
TEST_F(SequencerFrameLoop, DrawsOnlyTheFramesWhosePictureChanged)
{
    struct Case {
        const char* name;
        int frameDelay;
        std::function<void()> act;
        bool drawn;
    };
    auto push = [](Uint8 type) {
        SDL_Event event{};
        event.type = type;
        SDL_PushEvent(&event);
    };
    Engine& engine = sequencer->engine;
    const Case cases[] = {
        {"nothing", 1, [] {}, false},
        {"the mouse moves", 1, [&] { push(SDL_MOUSEMOTION); }, false},
        {"a button is pressed", 1, [] { pushButton(ButtonNextSound); }, true},
        {"a button is released", 1, [] { pushButton(ButtonCellPen, false); }, true},
        {"the window is exposed", 1, [&] { push(SDL_VIDEOEXPOSE); }, true},
        {"a generation advances", 1, [&] { setMode(engine, Running); }, true},
        {"a note comes", 1, [&] { sequencer->setVolume(5); }, true},
        // The note of the case before is on the screen until then.
        {"a note's time is up", 1, [&] { sequencer->noteUntil = SDL_GetTicks(); }, true},
        {"without frame.delay", 0, [] {}, true},
    };
    SDL_Surface* screen = display->screen;
    const Uint32 mark = SDL_MapRGB(screen->format, 255, 0, 255);
    auto marked = [&] {
        SDL_LockSurface(screen);
        const Uint32 pixel = *static_cast<Uint32*>(screen->pixels);
        SDL_UnlockSurface(screen);
        return pixel == mark;
    };
    engine.setTempo(-1);  // running, every frame advances
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        setMode(engine, Stopped);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        sequencer->pictureStale = true;
        ASSERT_EQ(sequencer->frame(test.frameDelay), 0);
        SDL_FillRect(screen, nullptr, mark);
        test.act();
        ASSERT_EQ(sequencer->frame(test.frameDelay), 0);
        EXPECT_EQ(!marked(), test.drawn);
    }
}

// The first frame is whole: the cursor's magenta is see-through in the
// palette too, though the board's cursor, which used to set that up, is
// drawn after it. A loop at rest shows that frame until something changes.
TEST_F(SequencerFrameLoop, FirstFrameShowsNoMagenta)
{
    sequencer->drawFrame();
    SDL_Surface* screen = display->screen;
    const Uint32 magenta = SDL_MapRGB(screen->format, 255, 0, 255);
    int found = 0;
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x)
            found += static_cast<Uint32*>(screen->pixels)[y * screen->pitch / 4 + x] == magenta;
    SDL_UnlockSurface(screen);
    EXPECT_EQ(found, 0);
}

// handleInput's part of the input: the SDL queue. What each press does is
// the engine's, tested without SDL.
class SequencerInput : public SequencerWorld {
protected:
    void SetUp() override
    {
        SequencerWorld::SetUp();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    static bool eventQueued()
    {
        SDL_Event event;
        return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) > 0;
    }

    static void pushKeyDowns(SDLKey key, int count)
    {
        for (int i = 0; i < count; ++i) {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = key;
            ASSERT_EQ(SDL_PushEvent(&event), 0);
        }
    }

    // Everything an event reaching the engine could change.
    auto state() const
    {
        const Engine& e = sequencer->engine;
        return std::make_tuple(e.cells().data, e.sounds().data, modeOf(e), transportMode(e), e.cursor().row,
                               e.cursor().column, e.selectedSound(), e.menu().item(), e.cellPen(), e.soundPen(),
                               e.view() == View::Chooser);
    }
};

// The engine's answer to a press decides whether handleInput returns, with
// what, and whether the events behind the press stay queued for the next
// frame; the two list entries open the chooser.
TEST_F(SequencerInput, APressThatEndsTheInputLeavesTheRestQueued)
{
    struct Case {
        const char* name;
        int mode;
        int previousMode;
        int menuItem;
        int button;
        int answer;
        bool endsInput;
        bool chooserOpens;
    };
    const Case cases[] = {
        {"a move goes on", Stopped, Stopped, 0, ButtonRight, 0, false, false},
        {"a stop ends the input", Running, Stopped, 0, ButtonStartStop, 0, true, false},
        {"a menu step ends the input", Menu, Stopped, 3, ButtonDown, 0, true, false},
        {"quit", Stopped, Stopped, 0, ButtonQuit, 1, true, false},
        {"the load list", Menu, Running, 14, ButtonStartStop, 0, true, true},
        {"the save list", Menu, Stopped, 15, ButtonSelect, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& e = sequencer->engine;
        setMode(e, c.previousMode);
        setMode(e, c.mode);
        e.setMenuItem(c.menuItem);
        pushButton(c.button);
        pushButton(7);  // ignored in every mode, so it only shows whether handling went on
        EXPECT_EQ(sequencer->handleInput(), c.answer);
        EXPECT_EQ(eventQueued(), c.endsInput);
        EXPECT_EQ(e.view() == View::Chooser, c.chooserOpens);
        setMode(e, c.mode);
        EXPECT_EQ(sequencer->handleInput(), 0);
        EXPECT_FALSE(eventQueued());
    }
}

// The events left behind are handled in the next frame, in the mode the
// press left; releases reach the engine too.
TEST_F(SequencerInput, EventsAfterAnEndingPressWaitForTheNextFrame)
{
    Engine& e = sequencer->engine;
    setMode(e, Running);
    pushButton(ButtonCellPen);
    pushButton(ButtonRight);
    pushButton(ButtonCellPen, false);
    pushButton(ButtonRight);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.cursor().column, 0);
    EXPECT_EQ(e.cells()[0][0], 1);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.cursor().column, 2);
    EXPECT_EQ(e.cells()[0][1], 1);
    EXPECT_EQ(e.cells()[0][2], 0) << "the pen was up for the last move";
    EXPECT_EQ(e.cellPen(), PenIdle);

    // Opening the menu goes on with the same frame, now in the menu.
    pushButton(ButtonMenu);
    pushButton(ButtonDown);
    pushButton(ButtonDown);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.menu().item(), 1);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.menu().item(), 2);
    EXPECT_EQ(e.cursor().row, 0);
}

// A held key arrives as repeated key-downs. In the menu a held minus keeps
// lowering the tempo, one beat a minute per frame; on the grid a held Space paints
// its cell once and leaves the pen down.
TEST_F(SequencerInput, HeldKeysRepeatInTheMenuOnly)
{
    Engine& e = sequencer->engine;
    setMode(e, Menu);
    e.setMenuItem(4);  // tempo
    pushKeyDowns(SDLK_MINUS, 3);
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.bpm(), 720);

    setMode(e, Stopped);
    e.setCursor(5, 5);
    pushKeyDowns(SDLK_SPACE, 3);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.cells()[5][5], 1);
    EXPECT_EQ(e.cellPen(), PenPaint);
}

// A gamepad's buttons 16 and 17 reach the engine in every mode, also past
// the preset list, which keeps its place.
TEST_F(SequencerInput, TheVolumeButtonsWorkEverywhere)
{
    Engine& e = sequencer->engine;
    setMode(e, Menu);
    e.setMenuItem(menuRow(e, "load preset"));
    pushButton(ButtonStartStop);
    ASSERT_EQ(sequencer->handleInput(), 0);
    ASSERT_EQ(e.view(), View::Chooser);
    const size_t highlighted = sequencer->chooser.highlighted;
    for (int k = 0; k < 3; ++k)
        pushButton(ButtonVolumeDown);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->volume, 5);
    EXPECT_EQ(sequencer->status.text(), "volume: 5");
    EXPECT_EQ(e.view(), View::Chooser);
    EXPECT_EQ(sequencer->chooser.highlighted, highlighted);

    pushButton(ButtonVolumeUp);
    setMode(e, Stopped);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->volume, 6);
}

// "sounds ..." opens the sound page in the menu's place: each press ends
// the frame's input, 14 raises the row's field (the kick's level), the
// volume buttons still work, and the menu button goes back to the menu.
TEST_F(SequencerInput, TheSoundPageTakesTheMenusButtonsWhileOpen)
{
    Engine& e = sequencer->engine;
    setMode(e, Menu);
    e.setMenuItem(menuRow(e, "sounds"));
    pushButton(ButtonStartStop);
    ASSERT_EQ(sequencer->handleInput(), 0);
    ASSERT_EQ(e.view(), View::SoundPage);
    pushButton(ButtonSoundPen);
    pushButton(ButtonSoundPen, false);
    pushButton(ButtonSoundPen);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.soundTable()[0].mix.level, 1) << "one press a frame";
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(e.soundTable()[0].mix.level, 2);
    EXPECT_EQ(e.history().undoCount(), 2u);
    pushButton(ButtonVolumeDown);
    pushButton(ButtonMenu);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_EQ(sequencer->volume, 7);
    EXPECT_EQ(e.view(), View::Menu);
    EXPECT_EQ(e.menu().item(), menuRow(e, "sounds"));
}

// The sound page's list offers the files of samples/ and its subfolders as
// the page opens; the screen loads a file when the highlight reaches it,
// says which one it cannot play, and the file taken plays for the row.
TEST_F(SequencerInput, TheSampleListLoadsWhatItOffersAndNamesWhatItCannotPlay)
{
    std::filesystem::create_directories("samples/kit");
    std::filesystem::copy_file("samples/1-kick.wav", "samples/kit/a-rim.wav");
    std::ofstream("samples/kit/b-broken.wav") << "not a wave";
    Engine& e = sequencer->engine;
    setMode(e, Menu);
    e.setMenuItem(menuRow(e, "sounds"));
    const auto press = [this](int button) {
        pushButton(button);
        ASSERT_EQ(sequencer->handleInput(), 0);
        sequencer->step();
    };
    press(ButtonStartStop);
    ASSERT_EQ(e.view(), View::SoundPage);
    ASSERT_EQ(e.soundPage().files().size(), 10u);
    EXPECT_EQ(e.soundPage().files()[8], "kit/a-rim.wav");
    press(ButtonLeft);
    press(ButtonSoundPen);
    ASSERT_EQ(e.previewSample(), "1-kick.wav");
    press(ButtonUp);
    EXPECT_EQ(sequencer->status.text(), "can't play kit/b-broken.wav");
    press(ButtonUp);
    ASSERT_EQ(e.previewSample(), "kit/a-rim.wav");
    ASSERT_TRUE(soundBank->deviceOpen);
    EXPECT_NE(soundBank->sample("kit/a-rim.wav"), nullptr);
    press(ButtonStartStop);
    EXPECT_EQ(e.soundTable()[0].sample, "kit/a-rim.wav");
    EXPECT_EQ(sequencer->shownSampleName(), "kit/a-rim.wav") << "the pen paints it";
}

// Only joystick buttons drive the sequencer; unmapped keys, the window's
// close box and the mouse are read and dropped.
TEST_F(SequencerInput, OtherEventsHaveNoEffect)
{
    std::vector<SDL_Event> events(6, SDL_Event{});
    events[0].type = SDL_QUIT;
    events[1].type = SDL_KEYDOWN;
    events[1].key.keysym.sym = SDLK_a;
    events[2].type = SDL_KEYUP;
    events[2].key.keysym.sym = SDLK_a;
    events[3].type = SDL_MOUSEBUTTONDOWN;
    events[3].button.button = SDL_BUTTON_LEFT;
    events[4].type = SDL_MOUSEMOTION;
    events[5].type = SDL_ACTIVEEVENT;
    events[5].active.state = SDL_APPINPUTFOCUS;
    sequencer->engine.press(ButtonCellPen);  // a pen down shows any stray move or release
    const auto before = state();
    for (SDL_Event& event : events)
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    EXPECT_EQ(sequencer->handleInput(), 0);
    EXPECT_TRUE(state() == before);
    EXPECT_FALSE(eventQueued());
}

}  // namespace
