// Cost of loading and saving a full song: every one of the 26 by 40 cells
// alive and carrying one of the eight shipped sounds, the largest preset the
// program writes. Load reads and parses the file; save formats it, writes a
// temporary file, syncs it to the disk and renames it over the old one, so
// its time is mostly the disk's. Files go to a fresh folder under /tmp, or
// under GLIDERBEAT_BENCH_DIR to measure another disk (a memory card).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "TemporaryDirectory.h"
#include "preset/PresetFile.h"

namespace {

const char* const samples[] = {"1-kick.wav",   "2-snare.wav",  "3-hat.wav",    "4-clap.wav",
                               "5-note-a.wav", "6-note-c.wav", "7-note-d.wav", "8-note-e.wav"};

Song fullSong()
{
    Song song;
    for (int k = 0; k < 8; ++k)
        song.table.push_back(SoundCell{"color0" + std::to_string(1 + k), samples[k]});
    for (size_t i = 0; i < song.cells.data.size(); ++i) {
        song.cells.data[i] = 1;
        song.sounds.data[i] = static_cast<SoundNumber>(1 + i % 8);
    }
    return song;
}

std::string folder()
{
    static TemporaryDirectory temporary;
    const char* chosen = std::getenv("GLIDERBEAT_BENCH_DIR");
    return chosen ? chosen : temporary.path.string();
}

void presetFormat(benchmark::State& state)
{
    const Song song = fullSong();
    std::string text;
    for (auto _ : state) {
        Result<std::string> formatted = PresetFile::format(song);
        if (!formatted)
            state.SkipWithError("format failed");
        else
            text = std::move(formatted.value());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void presetParse(benchmark::State& state)
{
    const std::string text = PresetFile::format(fullSong()).value();
    Song song;
    for (auto _ : state) {
        if (!PresetFile::parse(text, song))
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void presetLoad(benchmark::State& state)
{
    const std::string path = folder() + "/load.preset";
    if (!PresetFile::save(path, fullSong()))
        state.SkipWithError("cannot write the file to load");
    Song song;
    for (auto _ : state) {
        if (!PresetFile::load(path, song))
            state.SkipWithError("load failed");
    }
}

void presetSave(benchmark::State& state)
{
    const std::string path = folder() + "/save.preset";
    const Song song = fullSong();
    for (auto _ : state) {
        const Status saved = PresetFile::save(path, song);
        if (!saved)
            state.SkipWithError(saved.error().c_str());
    }
}

}  // namespace

BENCHMARK(presetFormat)->Name("BM_PresetFormat");
BENCHMARK(presetParse)->Name("BM_PresetParse");
BENCHMARK(presetLoad)->Name("BM_PresetLoad");
BENCHMARK(presetSave)->Name("BM_PresetSave")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
