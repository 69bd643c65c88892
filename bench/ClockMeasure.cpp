// How well the program keeps time and how much it costs, measured on the
// real program in a private X server:
//   clock_measure [onsets] [cpu] [render] [--seconds S] [--delay D]
//   (default: all three, S = 60, frame.delay as shipped)
// onsets: a blinker with the kick under its centre cell, loop mode off,
//   played at tempo 200 and at tempo 137 and captured for S seconds through
//   the disk audio driver; every interval between kicks in samples, their
//   mean and standard deviation, and how far any kick lies from where the
//   tempo puts it (S + n * tempo * 22.05).
// cpu: the processor time the program and the X server use over 10 s
//   stopped and 10 s running that blinker, with the window at scale 1 and 3
//   on a 1920 by 1080 screen.
// render: seconds of audio gliderbeat-render makes per second of processor
//   time, for a busy random song at 22,050 and 48,000 Hz, and for one whose
//   32 sounds (the palette's eight at four tunings) keep all 32 voices
//   sounding (skipped where there is no gliderbeat-render).
// Kicks are found to the sample by taking every kick found so far away from
// the capture: the next kick starts where something is left over, however
// much of the last one still rings.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioCapture.h"
#include "EngineReplay.h"
#include "ProcessTime.h"
#include "ProgramRun.h"
#include "RunDirectory.h"
#include "VirtualScreen.h"
#include "engine/Engine.h"
#include "preset/PresetFile.h"

namespace fs = std::filesystem;

namespace {

const double rate = 22050.0;  // of the captures: the run directory's older rate

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string load;
    std::getline(file, load);
    return load;
}

// The blinker at row 10, columns 9 to 11, the kick (the palette's first
// sound) under its centre cell, which lives in both phases.
void writeBlinker(const fs::path& path, int tempo)
{
    Song song(26, 40);
    song.settings.tempo = tempo;
    song.settings.loopMode = 0;
    song.table.push_back(SoundCell{"color01", "1-kick.wav"});
    for (uint32_t column = 9; column <= 11; ++column)
        song.cells[10][column] = 1;
    song.sounds[10][10] = 1;
    const Status saved = PresetFile::save(path.string(), song);
    if (!saved)
        std::fprintf(stderr, "%s\n", saved.error().c_str());
}

// The left channel of a 16-bit PCM WAV file's data (mono, or stereo's left).
std::vector<int> waveLeft(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    auto dword = [&](size_t at) { return word(at) | word(at + 2) << 16; };
    std::vector<int> left;
    size_t channels = 1;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + dword(at + 4)) {
        const std::string tag(&bytes[at], 4);
        if (tag == "fmt ")
            channels = word(at + 10);
        if (tag != "data")
            continue;
        const size_t end = std::min<size_t>(bytes.size(), at + 8 + dword(at + 4));
        for (size_t i = at + 8; i + 2 * channels <= end; i += 2 * channels)
            left.push_back(static_cast<int16_t>(word(i)));
        break;
    }
    return left;
}

// The frames at which the sample starts in the capture's left channel,
// exact as long as the kicks add up without clipping.
std::vector<int64_t> onsetsOf(const std::vector<int16_t>& stereo, const std::vector<int>& sample)
{
    int peak = 0;
    for (int value : sample)
        peak = std::max(peak, std::abs(value));
    const int threshold = peak / 4;
    size_t lead = 0;  // the sample's first frame above the threshold
    while (lead < sample.size() && std::abs(sample[lead]) <= threshold)
        ++lead;
    const size_t frames = stereo.size() / 2;
    std::vector<int> expected(frames, 0);
    std::vector<int64_t> onsets;
    for (size_t f = lead; f < frames; ++f) {
        if (std::abs(stereo[2 * f] - expected[f]) <= threshold)
            continue;
        const size_t onset = f - lead;
        onsets.push_back(static_cast<int64_t>(onset));
        for (size_t i = 0; i < sample.size() && onset + i < frames; ++i)
            expected[onset + i] += sample[i];
    }
    return onsets;
}

// One line per tempo: every interval in samples (counted where equal), the
// mean and standard deviation, and the largest distance of a kick from
// first + n * tempo * 22.05.
void reportIntervals(int tempo, const std::vector<int64_t>& onsets)
{
    std::printf("tempo %d: %zu kicks\n", tempo, onsets.size());
    if (onsets.size() < 2)
        return;
    std::vector<int64_t> intervals;
    for (size_t i = 1; i < onsets.size(); ++i)
        intervals.push_back(onsets[i] - onsets[i - 1]);
    double sum = 0;
    for (int64_t interval : intervals)
        sum += static_cast<double>(interval);
    const double mean = sum / static_cast<double>(intervals.size());
    double squares = 0;
    for (int64_t interval : intervals)
        squares += (static_cast<double>(interval) - mean) * (static_cast<double>(interval) - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(intervals.size()));
    double furthest = 0;
    for (size_t n = 0; n < onsets.size(); ++n) {
        const double due = static_cast<double>(onsets[0]) + static_cast<double>(n) * tempo * rate / 1000;
        furthest = std::max(furthest, std::fabs(static_cast<double>(onsets[n]) - due));
    }
    std::printf("  every interval in samples, in order:");
    for (size_t i = 0; i < intervals.size(); ++i)
        std::printf("%s%lld", i % 16 == 0 ? "\n    " : " ", static_cast<long long>(intervals[i]));
    std::vector<int64_t> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\n  counts:");
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i])
            ++j;
        std::printf(" %lld x %zu;", static_cast<long long>(sorted[i]), j - i);
        i = j;
    }
    std::printf("\n  %zu intervals: mean %.2f samples (%.3f ms), standard deviation %.2f samples (%.3f ms)\n",
                intervals.size(), mean, mean * 1000 / rate, deviation, deviation * 1000 / rate);
    std::printf("  furthest kick from first + n x %.2f: %.2f samples\n", tempo * rate / 1000, furthest);
    std::fflush(stdout);
}

// Starts the program on the song with the pointer over its window (where
// xdotool's keys go). False after saying why it could not.
bool startProgram(ProgramRun& program, const VirtualScreen& screen)
{
    if (!program.waitForLine("pattern 0 created.")) {
        std::fprintf(stderr, "the program did not start:\n%s%s", program.out().c_str(), program.err().c_str());
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    if (!screen.findWindow("gliderbeat", left, top, width, height)) {
        std::fprintf(stderr, "no window with the title gliderbeat\n");
        return false;
    }
    screen.x("xdotool mousemove " + std::to_string(left + width / 2) + " " + std::to_string(top + height / 2));
    return true;
}

bool measureOnsets(int tempo, int seconds)
{
    RunDirectory run;
    writeBlinker(run.path / "blinker.preset", tempo);
    VirtualScreen screen;
    const fs::path audio = run.path / "captured.raw";
    ProgramRun program(run.path, screen.programEnvironment(audio.string()), {"blinker.preset"});
    if (!startProgram(program, screen))
        return false;
    screen.x("xdotool key Return");
    std::this_thread::sleep_for(std::chrono::seconds(seconds + 1));
    screen.x("xdotool key q");
    program.wait();
    reportIntervals(tempo, onsetsOf(readCapturedAudio(audio.string()), waveLeft(run.path / "samples/1-kick.wav")));
    return true;
}

bool measureCpu(int scale, const std::string& delay)
{
    RunDirectory run;
    writeBlinker(run.path / "blinker.preset", 200);
    std::ostringstream shipped;
    shipped << std::ifstream(run.path / "config.ini").rdbuf();
    // The first record with a key wins.
    std::ofstream config(run.path / "config.ini");
    config << "window.scale = [" << scale << "]\n";
    if (!delay.empty())
        config << "frame.delay = [" << delay << "]\n";
    config << shipped.str();
    config.close();
    VirtualScreen screen("1920x1080");
    ProgramRun program(run.path, screen.programEnvironment(), {"blinker.preset"});
    if (!startProgram(program, screen))
        return false;
    double used[2][2];
    for (auto& part : used) {
        const double program0 = cpuSeconds(program.pid);
        const double server0 = cpuSeconds(screen.pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        part[0] = cpuSeconds(program.pid) - program0;
        part[1] = cpuSeconds(screen.pid) - server0;
        screen.x("xdotool key Return");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    screen.x("xdotool key q");
    program.wait();
    std::printf("scale %d: stopped %.2f s + %.2f s = %.2f s, running %.2f s + %.2f s = %.2f s\n", scale, used[0][0],
                used[0][1], used[0][0] + used[0][1], used[1][0], used[1][1], used[1][0] + used[1][1]);
    std::fflush(stdout);
    return true;
}

// A random grid on 32 sounds, the palette's eight each at four tunings, at
// 300 beats a minute: every sound starts on every step and rings on past
// the next, so all 32 voices sound.
Song thirtyTwoVoices(Engine& engine)
{
    Song song = engine.makeSong();
    const std::vector<SoundCell> palette = shippedPalette();
    song.table.clear();
    for (int32_t tune : {0, 70, -50, 120})
        for (SoundCell sound : palette) {
            sound.mix.tune = tune;
            song.table.push_back(sound);
        }
    for (size_t i = 0; i < song.sounds.data.size(); ++i)
        song.sounds.data[i] = static_cast<SoundNumber>(1 + std::rand() % 32);
    song.settings.bpm = 3000;
    song.settings.stepsPerBeat = 4;
    return song;
}

bool measureRender(uint32_t streamRate, bool allVoices)
{
    const fs::path renderer = fs::path(GLIDERBEAT_RUN_DIR) / "gliderbeat-render";
    if (!fs::exists(renderer)) {
        std::printf("render: no %s\n", renderer.c_str());
        return true;
    }
    RunDirectory run;
    RunDirectory::setRate(streamRate);
    // "randomize cells" and "randomize sounds" at start, as the mix test does.
    Engine engine(testStart(), shippedPalette());
    engine.randomizeCells();
    engine.randomizeSounds();
    const Song song = allVoices ? thirtyTwoVoices(engine) : engine.makeSong();
    const Status saved = PresetFile::save((run.path / "busy.preset").string(), song);
    if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error().c_str());
        return false;
    }
    const std::string generations = "3000";
    const pid_t child = fork();
    if (child == 0) {
        execl(renderer.c_str(), renderer.c_str(), "busy.preset", "busy.wav", "--generations", generations.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::error_code failed;
    const double audio = static_cast<double>(fs::file_size(run.path / "busy.wav", failed)) / (4.0 * streamRate);
    if (failed || status != 0) {
        std::fprintf(stderr, "the render failed (status %d)\n", status);
        return false;
    }
    std::printf("render at %u Hz: %s, %s generations: %.1f s of audio in %.2f s of processor "
                "time, %.0f s of audio per second\n",
                streamRate, allVoices ? "32 voices, 300 BPM" : "busy random song at tempo 200", generations.c_str(),
                audio, cpu, audio / cpu);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    bool onsets = false;
    bool cpu = false;
    bool render = false;
    int seconds = 60;
    std::string delay;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "onsets")
            onsets = true;
        else if (argument == "cpu")
            cpu = true;
        else if (argument == "render")
            render = true;
        else if (argument == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (argument == "--delay" && i + 1 < argc)
            delay = argv[++i];
        else {
            std::fprintf(stderr, "usage: clock_measure [onsets] [cpu] [render] [--seconds S] [--delay D]\n");
            return 2;
        }
    }
    if (!onsets && !cpu && !render)
        onsets = cpu = render = true;
    std::printf("load average at start: %s\n", loadAverage().c_str());
    bool ok = true;
    if (onsets) {
        std::printf("Intervals between kicks of a blinker captured for %d s:\n", seconds);
        for (int tempo : {200, 137})
            ok = ok && measureOnsets(tempo, seconds);
    }
    if (cpu) {
        std::printf("Processor time of the program + the X server in 10 s, frame.delay %s:\n",
                    delay.empty() ? "as shipped" : delay.c_str());
        for (int scale : {1, 3})
            ok = ok && measureCpu(scale, delay);
    }
    if (render)
        for (uint32_t streamRate : {22050u, 48000u})
            for (bool allVoices : {false, true})
                ok = ok && measureRender(streamRate, allVoices);
    std::printf("load average at end: %s\n", loadAverage().c_str());
    return ok ? 0 : 1;
}
