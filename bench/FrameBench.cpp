// Frame and generation costs with the program's own objects, built from a
// private copy of the run directory with the dummy SDL drivers.
//
// GLIDERBEAT_ONE_FRAME=full (or =menu) draws a single frame inside
// oneFullFrame (or oneMenuFrame), =advance makes one advance with its sounds
// over a full board inside oneAdvance, and exits, so that
//   valgrind --tool=callgrind --toggle-collect=oneFullFrame ./frame_bench
// counts the instructions of that frame alone. bench/measure.sh does this
// for each and sets the figures against those of floor_bench.
//
// GLIDERBEAT_WINDOW_SCALE=N shows every frame at scale N (see BenchWorld),
// so that the inclusive cost of scaleScreen in that count is what the
// scaling adds to a frame.

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "BenchWorld.h"
#include "RunDirectory.h"

namespace {

using World = BenchWorld;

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
    s.engine.setTransportState(TransportState::Running);
    s.engine.setView(View::Menu);
}

void fullFrame(benchmark::State& state, World& world)
{
    world.fillBoard();
    world.sequencer->engine.setTransportState(TransportState::Stopped);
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
    world.sequencer->engine.randomizeCells();
    for (auto _ : state) {
        world.sequencer->engine.nextGeneration();
    }
}

extern "C" void oneAdvance(Sequencer& s);

// Each advance sends 1040 notes to the output's voices, of which eight
// can play.
void advanceWithSounds(benchmark::State& state, World& world)
{
    Sequencer& s = *world.sequencer;
    world.prepareAdvance();
    for (auto _ : state)
        oneAdvance(s);
}

}  // namespace

// Kept out of line, unmangled and apart from identical code (noipa) so that
// callgrind can collect exactly one frame.
extern "C" __attribute__((noipa)) void oneFullFrame(Sequencer& s)
{
    drawFullFrame(s);
}

extern "C" __attribute__((noipa)) void oneMenuFrame(Sequencer& s)
{
    drawMenuFrame(s);
}

// One generation of a running board, due at once, on the shipped path: the
// sample clock, the advance and its notes to the output's voices.
extern "C" __attribute__((noipa)) void oneAdvance(Sequencer& s)
{
    s.engine.stepTo(s.engine.nextDue(), s.output);
}

namespace {

// One warm-up frame first: the counted frame is one of the steady run.
void drawOneFrame(World& world, const char* which)
{
    Sequencer& s = *world.sequencer;
    world.fillBoard();
    if (std::strcmp(which, "advance") == 0) {
        world.prepareAdvance();
        s.engine.stepTo(s.engine.nextDue(), s.output);
        oneAdvance(s);
    } else if (std::strcmp(which, "menu") == 0) {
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
