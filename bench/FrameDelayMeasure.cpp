// What "frame.delay" costs and buys, measured on the real program in a
// private X server:
//   frame_delay_measure [DELAY_MS ...]      (default: 0 1 2)
// For each delay, one run of the program: the processor time it and the X
// server use over 10 s stopped and over 10 s running, and the gaps between
// generations as heard in the audio it plays (disk audio driver) at tempo
// 200 and at tempo 100. A one-cell sound on the middle of a blinker sounds
// at every generation. Prints one table row per delay.

#include <unistd.h>

#include <algorithm>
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
#include "ProcessTime.h"
#include "ProgramRun.h"
#include "RunDirectory.h"
#include "VirtualScreen.h"

namespace fs = std::filesystem;

namespace {

const auto measured = std::chrono::seconds(10);
const double bytesPerSecond = 22050.0 * 4;  // 16-bit stereo

// Seconds of audio the disk driver has written so far.
double audioSeconds(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0.0 : static_cast<double>(size) / bytesPerSecond;
}

struct Usage {
    double program = 0;
    double server = 0;
};

// Processor time used by the program and the X server over the measured time.
Usage usageOver(pid_t program, pid_t server)
{
    const double program0 = cpuSeconds(program);
    const double server0 = cpuSeconds(server);
    std::this_thread::sleep_for(measured);
    return {cpuSeconds(program) - program0, cpuSeconds(server) - server0};
}

// Onsets fall on the mixer's buffer grid (512 frames, 23.2 ms), so single
// gaps come in steps of 23.2 ms; the mean shows the tempo kept over time.
struct Gaps {
    double mean = 0;
    double median = 0;
    double low = 0;   // 10th percentile
    double high = 0;  // 90th percentile
    size_t count = 0;
};

// The gaps between onsets that both lie between two audio times (seconds).
Gaps gapsBetween(const std::vector<double>& onsetsMs, double from, double to)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < onsetsMs.size(); ++i)
        if (onsetsMs[i - 1] >= from * 1000 && onsetsMs[i] <= to * 1000)
            gaps.push_back(onsetsMs[i] - onsetsMs[i - 1]);
    Gaps result;
    result.count = gaps.size();
    if (gaps.empty())
        return result;
    double sum = 0;
    for (double gap : gaps)
        sum += gap;
    result.mean = sum / gaps.size();
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double fraction) { return gaps[static_cast<size_t>(fraction * (gaps.size() - 1))]; };
    result.median = at(0.5);
    result.low = at(0.1);
    result.high = at(0.9);
    return result;
}

void setDelay(const fs::path& config, int delay)
{
    std::ifstream in(config);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The first record with a key wins, so this one stands whatever follows.
    std::ofstream(config) << "frame.delay = [" << delay << "]\n" << text;
}

struct Row {
    int delay = 0;
    Usage stopped;
    Usage running;
    Gaps tempo200;
    Gaps tempo100;
};

bool measure(int delay, Row& row)
{
    row.delay = delay;
    RunDirectory run;
    setDelay(run.path / "config.ini", delay);
    VirtualScreen screen;
    const fs::path audio = run.path / "captured.raw";
    ProgramRun program(run.path, screen.programEnvironment(audio.string()));
    if (!program.waitForLine("pattern 0 created.")) {
        std::fprintf(stderr, "the program did not start:\n%s%s", program.out().c_str(), program.err().c_str());
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int left = 0;
    int top = 0;
    if (!screen.findWindow("gliderbeat", left, top)) {
        std::fprintf(stderr, "no window with the title gliderbeat\n");
        return false;
    }
    screen.x("xdotool mousemove " + std::to_string(left + 160) + " " + std::to_string(top + 120));

    row.stopped = usageOver(program.pid, screen.pid);

    // A blinker at row 10, columns 10 to 12, with the short hat on its
    // middle cell, which lives in both phases; then start.
    const std::string keys = "xdotool key --delay 60 ";
    screen.x(keys + "Down Down Down Down Down Down Down Down Down Down "
                    "Right Right Right Right Right Right Right Right Right Right");
    screen.x("xdotool keydown --delay 60 space key --delay 60 Right Right keyup --delay 60 space");
    screen.x(keys + "Left period period s Return");
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const double start200 = audioSeconds(audio);
    row.running = usageOver(program.pid, screen.pid);
    const double end200 = audioSeconds(audio);

    // Tempo 200 to 100 in the menu, one press per step.
    screen.x(keys + "Escape Down Down Down Down");
    screen.x("xdotool key --delay 15 --repeat 100 minus");
    screen.x(keys + "Escape");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double start100 = audioSeconds(audio);
    std::this_thread::sleep_for(measured);
    const double end100 = audioSeconds(audio);

    screen.x(keys + "q");
    program.wait();
    const std::vector<double> onsets = findOnsets(readCapturedAudio(audio.string()));
    row.tempo200 = gapsBetween(onsets, start200, end200);
    row.tempo100 = gapsBetween(onsets, start100, end100);
    return true;
}

std::string gapsText(const Gaps& gaps)
{
    char text[80];
    std::snprintf(text, sizeof text, "%5.1f %5.1f [%5.1f..%5.1f] %3zu", gaps.mean, gaps.median, gaps.low, gaps.high,
                  gaps.count);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> delays;
    for (int i = 1; i < argc; ++i)
        delays.push_back(std::atoi(argv[i]));
    if (delays.empty())
        delays = {0, 1, 2};

    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("load average at start: %s\n", load.c_str());
    std::printf("CPU seconds used in 10 s by the program + the X server; gaps between generations in ms:\n"
                "mean, median [10th..90th percentile] and count\n");
    std::printf("%-11s %-15s %-15s %-32s %-32s\n", "frame.delay", "CPU stopped", "CPU running", "gaps at tempo 200",
                "gaps at tempo 100");
    for (int delay : delays) {
        Row row;
        if (!measure(delay, row))
            return 1;
        char stopped[32];
        char running[32];
        std::snprintf(stopped, sizeof stopped, "%5.2f + %5.2f", row.stopped.program, row.stopped.server);
        std::snprintf(running, sizeof running, "%5.2f + %5.2f", row.running.program, row.running.server);
        std::printf("%-11d %-15s %-15s %-32s %-32s\n", row.delay, stopped, running, gapsText(row.tempo200).c_str(),
                    gapsText(row.tempo100).c_str());
        std::fflush(stdout);
    }
    return 0;
}
