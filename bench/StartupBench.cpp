// Start-up cost of the two slow constructors: the Display (video mode,
// pictures, and the font sheet rendered, saved and read back) and the
// SoundBank (mixer opened, samples loaded). Both run in a private copy of
// the run directory with the dummy SDL drivers; SDL itself starts once, as
// the program starts it.
//
// Each iteration builds from scratch: what the previous one loaded is freed
// and the mixer closed, with the clock paused. Neither prints; the program
// prints their start-up lines afterwards, which costs a few writes.

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "RunDirectory.h"
#include "audio/SoundBank.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "display/Display.h"
#include "support/DirectoryLister.h"

namespace {


// The Display keeps its pictures for the program's life; the benchmark
// gives them back before the next iteration loads them again.
void release(std::unique_ptr<Display>& display)
{
    for (auto& entry : display->images)
        SDL_FreeSurface(entry.second);
    for (auto& entry : display->colorImages)
        SDL_FreeSurface(entry.second);
    display.reset();
}

void release(std::unique_ptr<SoundBank>& bank)
{
    for (auto& entry : bank->chunks)
        Mix_FreeChunk(entry.second);
    bank.reset();
    Mix_CloseAudio();
}

std::unique_ptr<Config> loadConfig()
{
    auto config = std::make_unique<Config>("config.ini");
    if (!config->load())
        std::cerr << "config.ini is missing from the run directory\n";
    return config;
}

std::unique_ptr<Display> buildDisplay(const Settings& settings)
{
    return std::make_unique<Display>(320, 240, 32, SDL_NOFRAME, settings);
}

std::unique_ptr<SoundBank> buildSoundBank(DirectoryLister& lister)
{
    return std::make_unique<SoundBank>(lister, 22050, AUDIO_S16LSB, 2, 512);
}

void BM_Display(benchmark::State& state)
{
    auto config = loadConfig();
    const Settings settings(*config);
    for (auto _ : state) {
        auto display = buildDisplay(settings);
        state.PauseTiming();
        release(display);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Display)->Unit(benchmark::kMillisecond);

void BM_SoundBank(benchmark::State& state)
{
    DirectoryLister lister;
    for (auto _ : state) {
        auto bank = buildSoundBank(lister);
        state.PauseTiming();
        release(bank);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundBank)->Unit(benchmark::kMillisecond);

// The figure that matters: both, in the shell's order.
void BM_DisplayAndSoundBank(benchmark::State& state)
{
    auto config = loadConfig();
    const Settings settings(*config);
    DirectoryLister lister;
    for (auto _ : state) {
        auto display = buildDisplay(settings);
        auto bank = buildSoundBank(lister);
        state.PauseTiming();
        release(bank);
        release(display);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DisplayAndSoundBank)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::cerr << "SDL_Init failed: " << SDL_GetError() << '\n';
        return 1;
    }
    int status = 0;
    {
        RunDirectory run;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    SDL_Quit();
    return status;
}
