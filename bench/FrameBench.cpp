// Frame and generation costs with the program's own objects, built from a
// private copy of the run directory with the dummy SDL drivers.
//
// GLIDERBEAT_ONE_FRAME=full (or =menu) draws a single frame inside
// oneFullFrame (or oneMenuFrame) and exits, so that
//   valgrind --tool=callgrind --toggle-collect=oneFullFrame ./frame_bench
// counts the instructions of that frame alone.
//
// GLIDERBEAT_WINDOW_SCALE=N shows every frame at scale N (default 1, also
// where the video driver makes up a desktop), so that the inclusive cost of
// scaleScreen in that count is what the scaling adds to a frame.

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "RunDirectory.h"
#include "audio/SoundBank.h"
#include "config/Config.h"
#include "display/BitmapFont.h"
#include "display/Display.h"
#include "display/FontHandle.h"
#include "sequencer/Sequencer.h"
#include "support/DirectoryLister.h"

namespace {

// Everything the shell builds before the first frame, in the shell's order.
struct World {
    World()
    {
        DirectoryLister lister;
        forceWindowScale();
        config = std::make_unique<Config>("config.ini");
        config->load();
        display = std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, config.get());
        fontHandle.font = makeFont(display->image("font"));
        soundBank = std::make_unique<SoundBank>(lister, 22050, AUDIO_S16LSB, 2, 512);
        sequencer = std::make_unique<Sequencer>(*display, fontHandle, *soundBank, *config, 0, 26,
                                                40, 1, 8, 200, 0);
    }

    ~World()
    {
        sequencer.reset();
        soundBank.reset();
        delete fontHandle.font;
        display.reset();
    }

    // The first of two lines with one key counts.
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
        Sequencer& s = *sequencer;
        for (uint32_t r = 0; r < s.rows; ++r) {
            for (uint32_t c = 0; c < s.cols; ++c) {
                const SoundCell& entry = s.palette[(r * s.cols + c) % s.palette.size()];
                s.cells[r][c] = 1;
                s.savedCells[r][c] = 1;
                s.sounds[r][c] = entry;
                s.sounds[r][c].active = 1;
            }
        }
    }

    std::unique_ptr<Config> config;
    std::unique_ptr<Display> display;
    FontHandle fontHandle;
    std::unique_ptr<SoundBank> soundBank;
    std::unique_ptr<Sequencer> sequencer;
};


void drawFullFrame(Sequencer& s)
{
    s.clearScreen();
    s.drawBoard();
    s.drawCursor();
    s.display.present();
}

void drawMenuFrame(Sequencer& s)
{
    s.clearScreen();
    s.drawBoard();
    s.drawMenuPanel();
    s.display.present();
}

void openMenuOverRunning(Sequencer& s)
{
    s.setMode(Running);
    s.setMode(Menu);
}

void fullFrame(benchmark::State& state, World& world)
{
    world.fillBoard();
    world.sequencer->setMode(Stopped);
    for (auto _ : state) {
        drawFullFrame(*world.sequencer);
    }
}

void menuFrame(benchmark::State& state, World& world)
{
    world.fillBoard();
    openMenuOverRunning(*world.sequencer);
    for (auto _ : state) {
        drawMenuFrame(*world.sequencer);
    }
}

// Showing a drawn frame: the scaling into the window and the flip.
void present(benchmark::State& state, World& world)
{
    world.fillBoard();
    drawFullFrame(*world.sequencer);
    for (auto _ : state) {
        world.display->present();
    }
}

void nextGeneration(benchmark::State& state, World& world)
{
    world.sequencer->randomizeCells();
    for (auto _ : state) {
        world.sequencer->nextGeneration();
    }
}

// Loop length 1 restores the full board on every advance, so each advance
// makes 1040 play requests; the channels are freed between rounds so that
// 8 of them start a sample every time.
void advanceWithSounds(benchmark::State& state, World& world)
{
    Sequencer& s = *world.sequencer;
    world.fillBoard();
    s.setLoopMode(1);
    s.setLoopLength(1);
    for (auto _ : state) {
        s.advanceGeneration();
        s.playSounds();
        state.PauseTiming();
        Mix_HaltChannel(-1);
        state.ResumeTiming();
    }
}

}  // namespace

// Kept out of line and unmangled so callgrind can collect exactly one frame.
extern "C" __attribute__((noinline)) void oneFullFrame(Sequencer& s)
{
    drawFullFrame(s);
}

extern "C" __attribute__((noinline)) void oneMenuFrame(Sequencer& s)
{
    drawMenuFrame(s);
}

namespace {

// One warm-up frame first: the counted frame is one of the steady run.
void drawOneFrame(World& world, const char* which)
{
    Sequencer& s = *world.sequencer;
    world.fillBoard();
    if (std::strcmp(which, "menu") == 0) {
        openMenuOverRunning(s);
        drawMenuFrame(s);
        oneMenuFrame(s);
    } else {
        drawFullFrame(s);
        oneFullFrame(s);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    RunDirectory runDirectory;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::cerr << "SDL_Init failed: " << SDL_GetError() << std::endl;
        return 1;
    }
    {
        World world;
        if (const char* which = std::getenv("GLIDERBEAT_ONE_FRAME")) {
            drawOneFrame(world, which);
        } else {
            auto with = [&world](void (*bench)(benchmark::State&, World&)) {
                return [&world, bench](benchmark::State& state) { bench(state, world); };
            };
            benchmark::RegisterBenchmark("BM_FullFrame", with(fullFrame));
            benchmark::RegisterBenchmark("BM_MenuFrame", with(menuFrame));
            benchmark::RegisterBenchmark("BM_Present", with(present));
            benchmark::RegisterBenchmark("BM_NextGeneration", with(nextGeneration));
            benchmark::RegisterBenchmark("BM_AdvanceWithSounds", with(advanceWithSounds));
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    SDL_Quit();
    return 0;
}
