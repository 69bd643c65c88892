#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AudioCapture.h"
#include "EngineModes.h"
#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "ProgramRun.h"
#include "RenderRun.h"
#include "RunDirectory.h"
#include "VirtualScreen.h"
#include "engine/Engine.h"
#include "engine/mix/Limiter.h"
#include "engine/time/SampleClock.h"
#include "preset/PresetFile.h"

namespace fs = std::filesystem;

namespace {

bool haveCommand(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The songs compared, each written into the run directory by the test.
enum class SongKind { BlinkerOnThreeKicks, BusyRandomGrid, ShippedLoop, ClickAt128, SwingAt66, BusyAt300Loaded };

std::string songName(SongKind kind)
{
    switch (kind) {
    case SongKind::BlinkerOnThreeKicks: return "blinker";
    case SongKind::BusyRandomGrid: return "busy";
    case SongKind::ShippedLoop: return "heartbeat";
    case SongKind::ClickAt128: return "click";
    case SongKind::SwingAt66: return "swing";
    case SongKind::BusyAt300Loaded: return "busy_loaded";
    }
    return "";
}

// The song's engine, built as the program builds its own.
Engine songEngine(SongKind kind)
{
    Engine engine(StartValues(), shippedPalette());
    if (kind == SongKind::BlinkerOnThreeKicks) {
        // The first minute of the README, with loop mode off.
        engine.setLoopMode(0);
        for (uint32_t column = 9; column <= 11; ++column) {
            engine.setCell(10, column, 1);
            engine.setSound(10, column, 1);
        }
    } else if (kind == SongKind::ClickAt128 || kind == SongKind::SwingAt66) {
        // A kick on the blinker's middle cell, alive in both phases: one
        // click a step, 2583.984375 frames apart at 128 beats a minute.
        engine.setLoopMode(0);
        for (uint32_t column = 9; column <= 11; ++column)
            engine.setCell(10, column, 1);
        engine.setSound(10, 10, 1);
        engine.setBpm(1280);
        if (kind == SongKind::SwingAt66)
            engine.setSwing(66);
    } else if (kind == SongKind::BusyRandomGrid || kind == SongKind::BusyAt300Loaded) {
        // "randomize cells" and "randomize sounds" at start, in loop mode.
        engine.randomizeCells();
        engine.randomizeSounds();
        if (kind == SongKind::BusyAt300Loaded)
            engine.setBpm(3000);
    }
    return engine;
}

// The most living cells on a sound in one of the song's first generations:
// the notes the classic voices would be asked for.
size_t mostSoundsInAGeneration(Engine engine, uint32_t generations)
{
    size_t most = 0;
    engine.setVoiceModel(VoiceModel::Classic);
    setMode(engine, Running);
    for (uint32_t n = 0; n < generations; ++n) {
        engine.advanceGeneration();
        NoteRecorder recorder;
        engine.sendNotes(0, recorder);
        most = std::max(most, recorder.notes.size());
    }
    return most;
}

// The first frame of interleaved stereo that is not silent, or the frame count.
size_t firstSound(const std::vector<int16_t>& stereo)
{
    size_t value = 0;
    while (value < stereo.size() && stereo[value] == 0)
        ++value;
    return value / 2;
}

// Two threads that spin until the object goes: on a machine of two cores,
// the program's frame loop and audio thread wait for their turn.
class BusyLoops {
public:
    BusyLoops()
    {
        for (std::thread& loop : loops)
            loop = std::thread([this] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops()
    {
        stop = true;
        for (std::thread& loop : loops)
            loop.join();
    }

private:
    std::atomic<bool> stop{false};
    std::thread loops[2];
};

class LiveRender : public testing::TestWithParam<std::tuple<SongKind, uint32_t>> {};

// The real program, with the sample clock and the disk audio driver, plays
// a song for some 12 s from a press of Return; the render of the same song
// agrees with what it played sample for sample from the first onset on,
// over at least 10 s. The busy song at 300 beats a minute plays for some
// 14 s beside two busy loops and agrees over at least 12 s: the notes are
// queued far enough ahead of the mixer that a frame loop kept waiting still
// lands each on its frame. So at the older rate and at the shipped one.
TEST_P(LiveRender, PlaysWhatTheRenderWrites)
{
    if (!haveCommand("Xvfb") || !haveCommand("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-dependencies.sh)";
    if (!captureIsTheStream())
        GTEST_SKIP() << "the disk driver of sdl12-compat does not record the program's own stream";

    const auto [kind, rate] = GetParam();
    RunDirectory run;
    RunDirectory::setRate(rate);
    // A settings file from the time of the frame timer still gets the
    // sample clock: the key that chose the timer does nothing any more.
    std::ofstream(run.path / "config.ini", std::ios::app) << "clock.exact = [0]\n";
    const std::string songPath = "presets/" + songName(kind) + ".preset";
    if (kind != SongKind::ShippedLoop) {
        ASSERT_EQ(PresetFile::save((run.path / songPath).string(), songEngine(kind).makeSong()).error(), "");
    }
    Song song(26, 40);
    ASSERT_EQ(PresetFile::load((run.path / songPath).string(), song).error(), "");
    const bool loaded = kind == SongKind::BusyAt300Loaded;
    const int seconds = loaded ? 14 : 12;
    if (kind == SongKind::BusyRandomGrid || loaded) {
        ASSERT_GT(mostSoundsInAGeneration(songEngine(kind), 16), 8u);
    }

    const fs::path capture = run.path / "captured.raw";
    {
        VirtualScreen screen;
        ProgramRun program(run.path, screen.programEnvironment(capture.string()), {songPath});
        ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int left = 0;
        int top = 0;
        ASSERT_TRUE(screen.findWindow("gliderbeat", left, top));
        // Keys go to the window under the pointer.
        screen.x("xdotool mousemove " + std::to_string(left + 160) + " " + std::to_string(top + 120));
        std::optional<BusyLoops> busy;
        if (loaded)
            busy.emplace();
        screen.x("xdotool key Return");
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        busy.reset();
        screen.x("xdotool key q");
        ASSERT_EQ(program.wait(), 0) << program.err();
    }

    // Enough generations to outlast the live run but its first second.
    const SampleClock::Pace pace = song.settings.bpm > 0
                                       ? SampleClock::Pace::beats(song.settings.bpm, song.settings.stepsPerBeat, rate)
                                       : SampleClock::Pace::milliseconds(song.settings.tempo, rate);
    const auto generations =
        static_cast<uint32_t>((seconds - 1) * uint64_t{rate} / SampleClock::framesOf(1, pace) + 1);
    const RenderRun render(run.path, songPath + " rendered.wav --generations " + std::to_string(generations));
    ASSERT_EQ(render.status, 0) << render.err;

    const std::vector<int16_t> live = readCapturedAudio(capture.string());
    const std::vector<int16_t> offline = readWaveFile((run.path / "rendered.wav").string()).samples;
    const size_t liveStart = firstSound(live);
    const size_t offlineStart = firstSound(offline);
    // Past the last rendered generation's frame the live run plays on, and
    // its limiter hears the next generation a look-ahead early.
    const size_t span = SampleClock::framesOf(generations, pace);
    ASSERT_LT(offlineStart, span);
    const size_t compared =
        std::min(live.size() / 2 - std::min(live.size() / 2, liveStart), span - Limiter(rate).lookahead() - offlineStart);
    ASSERT_GE(compared, (seconds - 2u) * rate) << "live from frame " << liveStart << " of " << live.size() / 2;
    size_t differ = 0;
    while (differ < 2 * compared && live[2 * liveStart + differ] == offline[2 * offlineStart + differ])
        ++differ;
    EXPECT_EQ(differ / 2, compared) << "the first of the frames that differ, counted from the first onset";
}

std::string caseName(const testing::TestParamInfo<std::tuple<SongKind, uint32_t>>& info)
{
    return songName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Songs, LiveRender,
                         testing::Combine(testing::Values(SongKind::BlinkerOnThreeKicks, SongKind::BusyRandomGrid,
                                                          SongKind::ShippedLoop, SongKind::ClickAt128,
                                                          SongKind::SwingAt66, SongKind::BusyAt300Loaded),
                                          testing::Values(22050u)),
                         caseName);
// At the shipped rate: the shipped samples as made, a tempo whose steps
// fall between frames with the swing, and the busy grid beside busy loops.
INSTANTIATE_TEST_SUITE_P(Shipped, LiveRender,
                         testing::Combine(testing::Values(SongKind::ShippedLoop, SongKind::SwingAt66,
                                                          SongKind::BusyAt300Loaded),
                                          testing::Values(48000u)),
                         caseName);

}  // namespace
