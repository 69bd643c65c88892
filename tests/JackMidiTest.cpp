// The real program's MIDI on a JACK server (tools/test-jack.sh starts one
// with the dummy backend): its notes and clock recorded by jack_midi_dump,
// and a clock of the tests' own that it follows. Skipped where no server
// answers.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineReplay.h"
#include "ProgramRun.h"
#include "RunDirectory.h"
#include "VirtualScreen.h"
#include "config/Settings.h"
#include "engine/Engine.h"
#include "midi/MidiPorts.h"
#include "preset/PresetFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool haveCommand(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// One line of jack_midi_dump -a: the absolute frame and the first byte.
struct Dumped {
    int64_t frame;
    int status;
};

// A client of the tests' own on the server, named name, never starting one;
// what holds it registers its ports and its process callback.
class TestClient {
public:
    explicit TestClient(const char* name) : client(jack_client_open(name, JackNoStartServer, nullptr)) {}
    ~TestClient()
    {
        if (client != nullptr)
            jack_client_close(client);
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool up() const { return client != nullptr; }
    double rate() const { return jack_get_sample_rate(client); }

    // Waits until port exists, then connects from to to.
    bool connect(const std::string& port, const std::string& from, const std::string& to)
    {
        for (int tries = 0; tries < 200 && jack_port_by_name(client, port.c_str()) == nullptr; ++tries)
            std::this_thread::sleep_for(50ms);
        return jack_connect(client, from.c_str(), to.c_str()) == 0;
    }

protected:
    void activate(JackProcessCallback process, void* self)
    {
        jack_set_process_callback(client, process, self);
        jack_activate(client);
    }

    jack_client_t* const client;
};

// A client of the tests' own on the server: it connects ports and records
// what reaches its port "in" at JACK's own frames (jack_midi_dump counts
// from its start).
class Watcher : public TestClient {
public:
    Watcher() : TestClient("midi-test")
    {
        if (!up())
            return;
        in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        activate(process, this);
    }

    // How many connections port has; -1 when there is no such port.
    int connections(const std::string& port) const
    {
        const jack_port_t* found = jack_port_by_name(client, port.c_str());
        return found == nullptr ? -1 : jack_port_connected(found);
    }

    // What came in, as jack_midi_dump would print it, at JACK's frames.
    std::vector<Dumped> received() const
    {
        return std::vector<Dumped>(events.begin(), events.begin() + static_cast<long>(eventCount.load()));
    }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto* watcher = static_cast<Watcher*>(self);
        const jack_nframes_t frame = jack_last_frame_time(watcher->client);
        void* buffer = jack_port_get_buffer(watcher->in, frames);
        for (uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
            jack_midi_event_t event{};
            const size_t stored = watcher->eventCount.load();
            if (jack_midi_event_get(&event, buffer, i) != 0 || stored == watcher->events.size())
                continue;
            watcher->events[stored] = {frame + event.time, event.buffer[0]};
            watcher->eventCount.store(stored + 1);
        }
        return 0;
    }

    jack_port_t* in = nullptr;
    std::array<Dumped, 100000> events{};
    std::atomic<size_t> eventCount{0};
};

std::vector<Dumped> readDump(const fs::path& path)
{
    std::vector<Dumped> events;
    std::ifstream in(path);
    const std::regex line(R"(^\s*(\d+): ([0-9a-f]{2}))");
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line))
            events.push_back({std::stoll(match[1]), std::stoi(match[2], nullptr, 16)});
    }
    return events;
}

std::vector<int64_t> framesOf(const std::vector<Dumped>& events, int status)
{
    std::vector<int64_t> frames;
    for (const Dumped& event : events)
        if (event.status == status)
            frames.push_back(event.frame);
    return frames;
}

// jack_midi_dump -a as a child, writing into a file, until destroyed.
class Dump {
public:
    explicit Dump(const fs::path& path) : path(path)
    {
        pid = fork();
        if (pid == 0) {
            const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(file, STDOUT_FILENO);
            execlp("stdbuf", "stdbuf", "-oL", "jack_midi_dump", "-a", nullptr);
            _exit(127);
        }
    }
    // Interrupted, jack_midi_dump closes its client; ended by SIGTERM it
    // leaves a dead one that a synchronous server waits five seconds for,
    // which sets its frames back against every clock outside it.
    ~Dump()
    {
        kill(pid, SIGINT);
        for (int tries = 0; tries < 100; ++tries) {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for(20ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::vector<Dumped> events() const { return readDump(path); }

    const fs::path path;
    pid_t pid = -1;
};

// A JACK server with the dummy backend under a name of its own, for a test
// that stops it and starts it again; clients of this process meet it through
// JACK_DEFAULT_SERVER. Stopped with SIGTERM, so that its registry entry goes
// with it.
class OwnServer {
public:
    explicit OwnServer(const fs::path& log) : name("gliderbeat-restart-" + std::to_string(getpid())), log(log)
    {
        if (const char* before = std::getenv("JACK_DEFAULT_SERVER"))
            previous = before;
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }
    // The tests after it in the same process meet the leg's server again.
    ~OwnServer()
    {
        stop();
        if (previous.empty())
            unsetenv("JACK_DEFAULT_SERVER");
        else
            setenv("JACK_DEFAULT_SERVER", previous.c_str(), 1);
    }

    // Starts the server and returns a client of the tests' own on it once it
    // answers; a client that is not up when the server does not.
    std::unique_ptr<Watcher> start()
    {
        pid = fork();
        if (pid == 0) {
            const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(file, STDOUT_FILENO);
            dup2(file, STDERR_FILENO);
            execlp("jackd", "jackd", "--no-realtime", "-S", "-n", name.c_str(), "-d", "dummy", "-r", "48000", "-p",
                   "256", nullptr);
            _exit(127);
        }
        auto watcher = std::make_unique<Watcher>();
        for (int tries = 0; tries < 200 && !watcher->up(); ++tries) {
            std::this_thread::sleep_for(50ms);
            watcher = std::make_unique<Watcher>();
        }
        return watcher;
    }

    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    const std::string name;

private:
    const fs::path log;
    std::string previous;
    pid_t pid = -1;
};

// How many lines of standard output read line.
size_t countLines(const ProgramRun& program, const std::string& line)
{
    const std::vector<std::string> lines = program.outLines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Waits until standard output holds line count times; false on timeout.
bool waitForCount(const ProgramRun& program, const std::string& line, size_t count)
{
    for (int tries = 0; tries < 500 && countLines(program, line) < count; ++tries)
        std::this_thread::sleep_for(20ms);
    return countLines(program, line) >= count;
}

// How far frames stray from the straight line through them, fitted by least
// squares against their index; slope is the line's frames per step.
double strayFromLine(const std::vector<int64_t>& frames, double& slope)
{
    const auto n = static_cast<double>(frames.size());
    double meanK = (n - 1) / 2;
    double meanX = 0;
    for (int64_t frame : frames)
        meanX += static_cast<double>(frame - frames.front()) / n;
    double across = 0;
    double square = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const double dk = static_cast<double>(k) - meanK;
        across += dk * (static_cast<double>(frames[k] - frames.front()) - meanX);
        square += dk * dk;
    }
    slope = across / square;
    double worst = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const double line = meanX + slope * (static_cast<double>(k) - meanK);
        worst = std::max(worst, std::fabs(static_cast<double>(frames[k] - frames.front()) - line));
    }
    return worst;
}

// The frames lie within tolerance of the straight line fitted through them,
// at spacing apart (within 0.5 %, the gap between the clocks).
void expectOnLine(const std::vector<int64_t>& frames, double spacing, double tolerance)
{
    double slope = 0;
    const double stray = strayFromLine(frames, slope);
    std::printf("%zu from frame %lld: %.3f frames apart, at most %.1f frames off the line\n", frames.size(),
                static_cast<long long>(frames.front()), slope, stray);
    EXPECT_LE(stray, tolerance);
    EXPECT_NEAR(slope, spacing, spacing * 0.005);
}

// Neither lost nor doubled: each gap is a spacing, give or take a quarter
// (a message written late lands at the start of its cycle, up to 256 off).
void expectEvenGaps(const std::vector<int64_t>& frames, double spacing)
{
    for (size_t k = 1; k < frames.size(); ++k)
        EXPECT_NEAR(static_cast<double>(frames[k] - frames[k - 1]), spacing, spacing / 4) << "at " << frames[k];
}

// A kick on one cell of a block, a still life: one note a step, at 120
// beats a minute (bpm, in tenths) and 4 steps a beat.
void writePulseSong(const fs::path& path, int32_t bpm = 1200)
{
    Engine engine(testStart(), shippedPalette());
    engine.setLoopMode(0);
    for (uint32_t row = 10; row <= 11; ++row)
        for (uint32_t column = 9; column <= 10; ++column)
            engine.setCell(row, column, 1);
    engine.setSound(10, 9, 1);
    engine.setBpm(bpm);
    ASSERT_EQ(PresetFile::save(path.string(), engine.makeSong()).error(), "");
}

class JackMidi : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ProgramRun::launcher().empty())
            GTEST_SKIP() << "runs the program itself";
        if (!haveCommand("Xvfb") || !haveCommand("xdotool") || !haveCommand("jack_midi_dump"))
            GTEST_SKIP() << "needs Xvfb, xdotool and jack_midi_dump (tools/install-dependencies.sh)";
        // The JACK leg must not pass by skipping.
        if (!watcher.up() && std::getenv("GLIDERBEAT_JACK_LEG") != nullptr)
            FAIL() << "no JACK server answers";
        if (!watcher.up())
            GTEST_SKIP() << "no JACK server answers (tools/test-jack.sh starts one)";
        std::ifstream read(run.path / "config.ini");
        std::string config((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
        // The first record of a key counts: the shipped ones are replaced.
        for (const std::string key : {"midi.out = [", "midi.in = ["})
            config.replace(config.find(key + "off]"), key.size() + 4, key + "jack]");
        std::ofstream(run.path / "config.ini") << config;
        writePulseSong(run.path / "presets/pulse.preset");
    }

    // The program without a sound device: its stream runs on the system's
    // clock.
    std::map<std::string, std::string> environment() const
    {
        auto environment = screen.programEnvironment();
        environment["SDL_AUDIODRIVER"] = "none";
        return environment;
    }

    void press(const std::string& key)
    {
        int left = 0;
        int top = 0;
        ASSERT_TRUE(screen.findWindow("gliderbeat", left, top));
        screen.x("xdotool mousemove " + std::to_string(left + 160) + " " + std::to_string(top + 120));
        screen.x("xdotool key " + key);
    }

    // The screen as a file's bytes, kept in the run's directory.
    std::string picture(const std::string& name)
    {
        const fs::path file = run.path / name;
        screen.x("xwd -root -silent | xwdtopnm 2>/dev/null > " + file.string());
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    Watcher watcher;
    RunDirectory run;
    VirtualScreen screen;
};

// Started by Return, the program plays a kick every step for a minute: the
// note-ons lie 6,000 frames apart at 48 kHz, each within 48 frames (1 ms)
// of the straight line fitted through JACK's frames as recorded, none lost
// or doubled; the clock goes out at 24 pulses a beat, 1,000 frames apart,
// each within 1 ms of its line. The fit takes out the rate difference
// between the stream's clock and JACK's (a dummy backend on a busy machine
// drops cycles and runs a few percent slow).
TEST_F(JackMidi, NotesAndClockLeaveOnTheirFrames)
{
    ProgramRun program(run.path, environment(), {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine("midi: out jack, in jack.")) << program.out() << program.err();
    Dump dump(run.path / "dump.txt");
    ASSERT_TRUE(watcher.connect("midi-monitor:input", "gliderbeat:midi_out", "midi-monitor:input"));
    ASSERT_TRUE(watcher.connect("midi-test:in", "gliderbeat:midi_out", "midi-test:in"));
    std::this_thread::sleep_for(500ms);
    press("Return");
    std::this_thread::sleep_for(62s);
    press("Return");
    std::this_thread::sleep_for(500ms);
    press("q");
    ASSERT_EQ(program.wait(), 0) << program.err();

    const double rate = watcher.rate();
    // jack_midi_dump saw what the test's client saw, counted from its own
    // start; the test's client has JACK's own frames.
    const std::vector<Dumped> events = watcher.received();
    // jack_midi_dump prints from a queue of its own: the last few may not
    // be out yet.
    const std::vector<Dumped> dumped = dump.events();
    EXPECT_NEAR(static_cast<double>(framesOf(dumped, 0x99).size()),
                static_cast<double>(framesOf(events, 0x99).size()), 2);
    const std::vector<int64_t> notes = framesOf(events, 0x99);
    const std::vector<int64_t> pulses = framesOf(events, 0xF8);
    ASSERT_GE(notes.size(), 480u);
    EXPECT_EQ(framesOf(events, 0xFA).size(), 1u);
    EXPECT_EQ(framesOf(events, 0xFC).size(), 1u);
    const double step = rate * 60 / 120 / 4;
    expectEvenGaps(notes, step);
    expectOnLine(notes, step, rate / 1000);
    expectEvenGaps(pulses, step * 4 / 24);
    expectOnLine(pulses, step * 4 / 24, rate / 1000);
    // Start leaves with the first step, and the steps with every sixth pulse.
    EXPECT_EQ(framesOf(events, 0xFA).front(), notes.front());
    EXPECT_NEAR(static_cast<double>(pulses.size()), 6.0 * static_cast<double>(notes.size()), 12);
}

// A clock of 133 beats a minute comes in: Start starts the run, and every
// step lands within 2 ms of every sixth pulse (4 steps a beat).
TEST_F(JackMidi, FollowsAClockComingIn)
{
    if (!fs::exists(JACK_CLOCK_SOURCE))
        GTEST_SKIP() << "no clock source built";
    ProgramRun program(run.path, environment(), {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine("midi: out jack, in jack.")) << program.out() << program.err();
    ASSERT_TRUE(watcher.connect("midi-test:in", "gliderbeat:midi_out", "midi-test:in"));
    const std::string pulsesFile = (run.path / "pulses.txt").string();
    FILE* source = popen((std::string(JACK_CLOCK_SOURCE) + " 133 30 2 > " + pulsesFile).c_str(), "w");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(watcher.connect("clock-source:out", "clock-source:out", "gliderbeat:midi_in"));
    EXPECT_EQ(pclose(source), 0);
    std::this_thread::sleep_for(1s);
    press("q");
    ASSERT_EQ(program.wait(), 0) << program.err();

    std::vector<int64_t> sent;
    std::ifstream in(pulsesFile);
    for (int64_t frame = 0; in >> frame;)
        sent.push_back(frame);
    const std::vector<int64_t> pulses = sent;
    ASSERT_GE(pulses.size(), 1500u);
    const std::vector<int64_t> notes = framesOf(watcher.received(), 0x99);
    ASSERT_GE(notes.size(), 200u);
    // A step may need a beat to lock on.
    const double rate = watcher.rate();
    const int64_t settled = pulses.front() + static_cast<int64_t>(rate * 60 / 133);
    size_t checked = 0;
    int64_t worst = 0;
    for (int64_t note : notes) {
        if (note < settled || note > pulses.back())
            continue;
        int64_t nearest = pulses.front();
        for (size_t k = 0; k < pulses.size(); k += 6)
            if (std::llabs(pulses[k] - note) < std::llabs(nearest - note))
                nearest = pulses[k];
        EXPECT_LE(std::llabs(note - nearest), static_cast<int64_t>(rate / 500)) << "note at " << note;
        worst = std::max<int64_t>(worst, std::llabs(note - nearest));
        ++checked;
    }
    std::printf("first step %lld frames after the first pulse; %zu steps from the second beat, each within %lld "
                "frames of its pulse\n",
                static_cast<long long>(notes.front() - pulses.front()), checked, static_cast<long long>(worst));
    EXPECT_GE(checked, 200u);
}

// A clock of 120 beats a minute whose pulses leave up to half a JACK
// cycle early or late (a spread of 256 frames) for a minute: the first
// step sounds within 50 ms of the first pulse, every step from the third within 2 ms of
// the true frame of its pulse, counted from Start (every sixth), nothing
// after a pulse past Stop (which comes three pulses before a step that the
// program has already handed on), no clock goes out, and the screen shows the
// run stopped, as before the clock came.
TEST_F(JackMidi, FollowsAJitteredClockByItsCountAndStopsWithIt)
{
    if (!fs::exists(JACK_CLOCK_SOURCE))
        GTEST_SKIP() << "no clock source built";
    ProgramRun program(run.path, environment(), {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine("midi: out jack, in jack.")) << program.out() << program.err();
    ASSERT_TRUE(watcher.connect("midi-test:in", "gliderbeat:midi_out", "midi-test:in"));
    std::this_thread::sleep_for(500ms);
    const std::string before = picture("before.ppm");
    const std::string pulsesFile = (run.path / "pulses.txt").string();
    FILE* source = popen((std::string(JACK_CLOCK_SOURCE) + " 120 60.0625 2 256 > " + pulsesFile).c_str(), "w");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(watcher.connect("clock-source:out", "clock-source:out", "gliderbeat:midi_in"));
    EXPECT_EQ(pclose(source), 0);
    // Once the clock has been gone for two seconds the song's own tempo is
    // shown again, as before.
    std::this_thread::sleep_for(3s);
    const std::string after = picture("after.ppm");
    press("q");
    ASSERT_EQ(program.wait(), 0) << program.err();

    std::vector<std::array<int64_t, 2>> pulses;
    std::ifstream in(pulsesFile);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::array<int64_t, 2> pulse{-1, -1};
        fields >> pulse[0] >> pulse[1];
        pulses.push_back(pulse);
    }
    ASSERT_GE(pulses.size(), 2800u);
    const int64_t stop = pulses.back()[0];
    pulses.pop_back();
    const std::vector<Dumped> events = watcher.received();
    const std::vector<int64_t> notes = framesOf(events, 0x99);
    ASSERT_GE(notes.size(), 400u);
    const double rate = watcher.rate();
    const int64_t first = notes.front() - pulses.front()[0];
    std::printf("first step %.1f ms after the first pulse\n", 1000.0 * static_cast<double>(first) / rate);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, static_cast<int64_t>(rate / 20));
    // Each step after the first on the pulse nearest to it, which is one of
    // every sixth from Start; a step a busy machine made the program miss
    // is left out, never played on another pulse. The second step is timed
    // from the four or five pulses come by then, whose scatter it keeps:
    // it is held to a quarter of a pulse only.
    double worst = 0;
    double worstWritten = 0;
    size_t step = 0;
    for (size_t k = 1; k < notes.size(); ++k) {
        while (6 * (step + 1) < pulses.size() && pulses[6 * (step + 1)][0] < notes[k] - 1000)
            ++step;
        if (6 * (step + 1) >= pulses.size())
            break;
        const size_t nearest = std::llabs(pulses[6 * step][0] - notes[k]) < std::llabs(pulses[6 * (step + 1)][0] - notes[k]) ? step : step + 1;
        const auto off = static_cast<double>(std::llabs(notes[k] - pulses[6 * nearest][0]));
        if (k == 1) {
            std::printf("second step %.0f frames off its pulse\n", off);
            EXPECT_LE(off, rate * 60 / 120 / 24 / 4);
            continue;
        }
        worst = std::max(worst, off);
        worstWritten = std::max(worstWritten, static_cast<double>(std::llabs(notes[k] - pulses[6 * nearest][1])));
        EXPECT_LE(off, rate / 500) << "step " << k << " at " << notes[k];
    }
    std::printf("%zu of %zu steps heard; each within %.0f frames of its pulse's true frame, %.0f of the frame it "
                "left at\n",
                notes.size(), (pulses.size() + 5) / 6, worst, worstWritten);
    const int64_t pulse = static_cast<int64_t>(rate * 60 / 120 / 24);
    std::printf("last step %lld frames before Stop\n", static_cast<long long>(stop - notes.back()));
    EXPECT_LE(notes.back(), stop + pulse);
    EXPECT_TRUE(framesOf(events, 0xF8).empty());
    EXPECT_TRUE(framesOf(events, 0xFA).empty());
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(before == after) << "the screen does not show the run stopped";
}

// The frame loop stands still for two seconds (GLIDERBEAT_TEST_STALL and
// SIGUSR1) while the JACK thread goes on: the steps and pulses it missed
// never go out late, so no two kicks come within a quarter of a step and
// no two pulses within half a pulse, and the run goes on after it.
TEST_F(JackMidi, AStalledFrameLoopSendsNoBurst)
{
    auto stalling = environment();
    stalling["GLIDERBEAT_TEST_STALL"] = "1";
    ProgramRun program(run.path, stalling, {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine("midi: out jack, in jack.")) << program.out() << program.err();
    ASSERT_TRUE(watcher.connect("midi-test:in", "gliderbeat:midi_out", "midi-test:in"));
    std::this_thread::sleep_for(500ms);
    press("Return");
    std::this_thread::sleep_for(3s);
    program.signal(SIGUSR1);
    std::this_thread::sleep_for(5s);
    press("Return");
    std::this_thread::sleep_for(500ms);
    press("q");
    ASSERT_EQ(program.wait(), 0) << program.err();

    const double rate = watcher.rate();
    const double step = rate * 60 / 120 / 4;
    const std::vector<Dumped> events = watcher.received();
    const std::vector<int64_t> notes = framesOf(events, 0x99);
    const std::vector<int64_t> pulses = framesOf(events, 0xF8);
    ASSERT_GE(notes.size(), 30u);
    int64_t longest = 0;
    int64_t closest = INT64_MAX;
    for (size_t k = 1; k < notes.size(); ++k) {
        longest = std::max(longest, notes[k] - notes[k - 1]);
        closest = std::min(closest, notes[k] - notes[k - 1]);
    }
    int64_t closestPulses = INT64_MAX;
    for (size_t k = 1; k < pulses.size(); ++k)
        closestPulses = std::min(closestPulses, pulses[k] - pulses[k - 1]);
    std::printf("around the stall: %lld frames without a step; steps at least %lld apart, pulses %lld\n",
                static_cast<long long>(longest), static_cast<long long>(closest),
                static_cast<long long>(closestPulses));
    EXPECT_GE(static_cast<double>(longest), rate * 1.5) << "the frame loop did not stall";
    EXPECT_GE(static_cast<double>(closest), step / 4);
    EXPECT_GE(static_cast<double>(closestPulses), step / 6 / 2);
}

// The server stops while the program plays: it says so once and plays on;
// when the server is back it says its start line again, and its ports come
// back joined to midi.connect's port, the notes flowing. Quitting while
// playing still sends Stop before the client closes.
// A client of this process meets one server only, so this test makes none
// on the shared one.
TEST(JackServer, TheProgramComesBackWithTheServer)
{
    if (!ProgramRun::launcher().empty())
        GTEST_SKIP() << "runs the program itself";
    if (std::getenv("GLIDERBEAT_JACK_LEG") == nullptr)
        GTEST_SKIP() << "runs in the JACK leg (tools/test-jack.sh)";
    if (!haveCommand("Xvfb") || !haveCommand("xdotool") || !haveCommand("jackd"))
        GTEST_SKIP() << "needs Xvfb, xdotool and jackd (tools/install-dependencies.sh)";
    RunDirectory run;
    VirtualScreen screen;
    std::ifstream read(run.path / "config.ini");
    std::string config((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    for (const std::string key : {"midi.out = [", "midi.in = ["})
        config.replace(config.find(key + "off]"), key.size() + 4, key + "jack]");
    config.replace(config.find("midi.connect = []"), 17, "midi.connect = [midi-test:in]");
    std::ofstream(run.path / "config.ini") << config;
    writePulseSong(run.path / "presets/pulse.preset");
    auto environment = screen.programEnvironment();
    environment["SDL_AUDIODRIVER"] = "none";
    const auto press = [&](const std::string& key) {
        int left = 0;
        int top = 0;
        ASSERT_TRUE(screen.findWindow("gliderbeat", left, top));
        screen.x("xdotool mousemove " + std::to_string(left + 160) + " " + std::to_string(top + 120));
        screen.x("xdotool key " + key);
    };

    OwnServer server(run.path / "jackd.txt");
    auto watcher = server.start();
    ASSERT_TRUE(watcher->up()) << "the test's own server did not answer";
    ProgramRun program(run.path, environment, {"presets/pulse.preset"});
    const std::string startLine = "midi: out jack, in jack.";
    const std::string stoppedLine = "midi: the JACK server stopped, playing without MIDI";
    ASSERT_TRUE(program.waitForLine(startLine)) << program.out() << program.err();
    std::this_thread::sleep_for(500ms);
    press("Return");
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(watcher->connections("gliderbeat:midi_out"), 1);
    EXPECT_GE(framesOf(watcher->received(), 0x99).size(), 8u) << program.out() << program.err();

    watcher.reset();
    server.stop();
    ASSERT_TRUE(program.waitForLine(stoppedLine)) << program.out() << program.err();
    watcher = server.start();
    ASSERT_TRUE(watcher->up()) << "the test's own server did not come back";
    ASSERT_TRUE(waitForCount(program, startLine, 2)) << program.out() << program.err();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(watcher->connections("gliderbeat:midi_out"), 1);
    const size_t notes = framesOf(watcher->received(), 0x99).size();
    EXPECT_GE(notes, 8u);
    EXPECT_TRUE(framesOf(watcher->received(), 0xFC).empty());

    press("q");
    ASSERT_EQ(program.wait(), 0) << program.err();
    EXPECT_EQ(countLines(program, stoppedLine), 1u);
    EXPECT_EQ(countLines(program, startLine), 2u);
    const std::vector<Dumped> events = watcher->received();
    ASSERT_EQ(framesOf(events, 0xFC).size(), 1u);
    EXPECT_EQ(program.err().find("jack"), std::string::npos) << program.err();
}

// Two copies on one server: the second gets a client name of its own and
// its start line says it; neither connects its ports to its own, which
// would have it start and stop on its own clock.
TEST(JackPorts, ASecondCopyNamesItsClientAndNoneConnectsToItself)
{
    const auto watcher = std::make_unique<Watcher>();
    if (!watcher->up() && std::getenv("GLIDERBEAT_JACK_LEG") != nullptr)
        FAIL() << "no JACK server answers";
    if (!watcher->up())
        GTEST_SKIP() << "no JACK server answers (tools/test-jack.sh starts one)";
    Settings settings;
    settings.midiOut = "jack";
    settings.midiIn = "jack";
    settings.midiConnect = "gliderbeat:midi_in";
    const MidiPorts first(settings);
    EXPECT_EQ(first.startLine(settings), "midi: out jack, in jack.");
    EXPECT_EQ(first.problems, std::vector<std::string>{"midi: won't connect to our own port 'gliderbeat:midi_in'"});
    settings.midiConnect = "gliderbeat-01:midi_out";
    const MidiPorts second(settings);
    EXPECT_EQ(second.startLine(settings), "midi: out jack, in jack, as gliderbeat-01.");
    EXPECT_EQ(second.problems,
              std::vector<std::string>{"midi: won't connect to our own port 'gliderbeat-01:midi_out'"});
    for (const std::string port :
         {"gliderbeat:midi_out", "gliderbeat:midi_in", "gliderbeat-01:midi_out", "gliderbeat-01:midi_in"})
        EXPECT_EQ(watcher->connections(port), 0) << port;
}

// The sound through JACK (audio.out = [jack]) ----------------------------

// A client of the tests' own that records, at JACK's frames, the note-ons
// reaching its MIDI port "in" and where a sound starts on its audio port
// "audio": the first frame above a threshold after a stretch of quiet.
class Listener : public TestClient {
public:
    static constexpr float threshold = 100.0F / 32768;
    static constexpr uint32_t quietFrames = 2000;

    Listener() : TestClient("audio-test")
    {
        if (!up())
            return;
        in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        audio = jack_port_register(client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        activate(process, this);
    }

    std::vector<int64_t> notes() const { return recorded(noteFrames, noteCount); }
    std::vector<int64_t> onsets() const { return recorded(onsetFrames, onsetCount); }

private:
    using Frames = std::array<int64_t, 4096>;

    static std::vector<int64_t> recorded(const Frames& frames, const std::atomic<size_t>& count)
    {
        return std::vector<int64_t>(frames.begin(), frames.begin() + static_cast<long>(count.load()));
    }
    static void add(Frames& frames, std::atomic<size_t>& count, int64_t frame)
    {
        const size_t stored = count.load();
        if (stored == frames.size())
            return;
        frames[stored] = frame;
        count.store(stored + 1);
    }

    static int process(jack_nframes_t frames, void* self)
    {
        auto* listener = static_cast<Listener*>(self);
        const int64_t start = jack_last_frame_time(listener->client);
        void* buffer = jack_port_get_buffer(listener->in, frames);
        for (uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, buffer, i) == 0 && event.size == 3 && event.buffer[0] == 0x99 &&
                event.buffer[2] > 0)
                add(listener->noteFrames, listener->noteCount, start + event.time);
        }
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(listener->audio, frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (std::fabs(samples[i]) <= threshold) {
                listener->quiet = std::min(listener->quiet + 1, quietFrames);
                continue;
            }
            if (listener->quiet == quietFrames)
                add(listener->onsetFrames, listener->onsetCount, start + i);
            listener->quiet = 0;
        }
        return 0;
    }

    jack_port_t* in = nullptr;
    jack_port_t* audio = nullptr;
    Frames noteFrames{};
    std::atomic<size_t> noteCount{0};
    Frames onsetFrames{};
    std::atomic<size_t> onsetCount{0};
    uint32_t quiet = quietFrames;
};

// Sets each key's value in the run directory's config.ini.
void configure(const fs::path& run, const std::map<std::string, std::string>& values)
{
    std::ifstream read(run / "config.ini");
    std::string config((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    for (const auto& [key, value] : values) {
        const size_t at = config.find("\n" + key + " = [");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t open = at + key.size() + 4;
        config.replace(open + 1, config.find(']', open) - open - 1, value);
    }
    std::ofstream(run / "config.ini") << config;
}

void pressKey(const VirtualScreen& screen, const std::string& key)
{
    int left = 0;
    int top = 0;
    ASSERT_TRUE(screen.findWindow("gliderbeat", left, top));
    screen.x("xdotool mousemove " + std::to_string(left + 160) + " " + std::to_string(top + 120));
    screen.x("xdotool key " + key);
}

// The capture SDL's disk driver wrote from byte from on: whether any of it
// is sound rather than silence.
bool soundIn(const fs::path& capture, std::streamoff from)
{
    std::ifstream in(capture, std::ios::binary);
    in.seekg(from);
    for (int16_t sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
        if (std::abs(sample) > 1000)
            return true;
    return false;
}

std::string throughJack(double rate)
{
    return "audio: through JACK at " + std::to_string(static_cast<int>(rate)) + " frames a second.";
}

bool canPressKeys()
{
    return ProgramRun::launcher().empty() && haveCommand("Xvfb") && haveCommand("xdotool");
}

// With the sound on JACK, a kick every half second for a minute: each
// note-on lies on the very frame where its kick starts on out_1, as a
// client on the server records both (the kick, 280 ms long, ends before
// the next one starts).
TEST(JackAudio, EveryKickLeavesOnTheFrameItsSoundStarts)
{
    if (!canPressKeys())
        GTEST_SKIP() << "needs Xvfb and xdotool, and runs the program itself";
    Listener listener;
    if (!listener.up() && std::getenv("GLIDERBEAT_JACK_LEG") != nullptr)
        FAIL() << "no JACK server answers";
    if (!listener.up())
        GTEST_SKIP() << "no JACK server answers (tools/test-jack.sh starts one)";
    RunDirectory run;
    VirtualScreen screen;
    configure(run.path, {{"audio.out", "jack"}, {"midi.out", "jack"}});
    writePulseSong(run.path / "presets/pulse.preset", 300);
    ProgramRun program(run.path, screen.programEnvironment(), {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine(throughJack(listener.rate()))) << program.out() << program.err();
    ASSERT_TRUE(program.waitForLine("midi: out jack, in off.")) << program.out() << program.err();
    ASSERT_TRUE(listener.connect("gliderbeat:midi_out", "gliderbeat:midi_out", "audio-test:in"));
    ASSERT_TRUE(listener.connect("gliderbeat:out_1", "gliderbeat:out_1", "audio-test:audio"));
    std::this_thread::sleep_for(500ms);
    pressKey(screen, "Return");
    std::this_thread::sleep_for(60s);
    pressKey(screen, "Return");
    std::this_thread::sleep_for(500ms);
    pressKey(screen, "q");
    ASSERT_EQ(program.wait(), 0) << program.err();

    const std::vector<int64_t> notes = listener.notes();
    const std::vector<int64_t> onsets = listener.onsets();
    // Some 120; a server that the machine holds up runs its frames, and so
    // the song, slower than the test's minute.
    ASSERT_GE(notes.size(), 60u);
    int64_t furthest = 0;
    size_t matched = 0;
    for (size_t k = 0; k < std::min(notes.size(), onsets.size()); ++k) {
        furthest = std::max<int64_t>(furthest, std::llabs(onsets[k] - notes[k]));
        matched += onsets[k] == notes[k] ? 1 : 0;
    }
    std::printf("%zu note-ons, %zu onsets on out_1, %zu on their note's frame, at most %lld frames apart\n",
                notes.size(), onsets.size(), matched, static_cast<long long>(furthest));
    EXPECT_EQ(onsets, notes);
}

// Asked for JACK with no server running, the program says so in one line
// and plays through SDL.
TEST(JackAudio, AMissingServerLeavesTheSoundOnSdl)
{
    if (!canPressKeys())
        GTEST_SKIP() << "needs Xvfb and xdotool, and runs the program itself";
    RunDirectory run;
    VirtualScreen screen;
    configure(run.path, {{"audio.out", "jack"}});
    writePulseSong(run.path / "presets/pulse.preset");
    auto environment = screen.programEnvironment((run.path / "capture.raw").string());
    environment["JACK_DEFAULT_SERVER"] = "gliderbeat-nobody-" + std::to_string(getpid());
    ProgramRun program(run.path, environment, {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine("audio: no JACK server running, playing through SDL"))
        << program.out() << program.err();
    ASSERT_TRUE(program.waitForLine("pattern 0 created."));
    std::this_thread::sleep_for(500ms);
    pressKey(screen, "Return");
    std::this_thread::sleep_for(1500ms);
    pressKey(screen, "q");
    ASSERT_EQ(program.wait(), 0) << program.err();
    std::vector<std::string> audioLines;
    for (const std::string& line : program.outLines())
        if (line.rfind("audio:", 0) == 0)
            audioLines.push_back(line);
    EXPECT_EQ(audioLines, std::vector<std::string>{"audio: no JACK server running, playing through SDL"});
    EXPECT_TRUE(soundIn(run.path / "capture.raw", 0));
    EXPECT_EQ(program.err().find("jack"), std::string::npos) << program.err();
}

// The server stops while the program plays: it says so once and the sound
// goes on through SDL; when the server is back, the sound is back on
// out_1, joined to the playback port again.
TEST(JackAudio, TheSoundComesBackWithTheServer)
{
    if (std::getenv("GLIDERBEAT_JACK_LEG") == nullptr)
        GTEST_SKIP() << "runs in the JACK leg (tools/test-jack.sh)";
    if (!canPressKeys() || !haveCommand("jackd"))
        GTEST_SKIP() << "needs Xvfb, xdotool and jackd, and runs the program itself";
    RunDirectory run;
    VirtualScreen screen;
    configure(run.path, {{"audio.out", "jack"}});
    writePulseSong(run.path / "presets/pulse.preset", 300);
    const fs::path capture = run.path / "capture.raw";
    OwnServer server(run.path / "jackd.txt");
    auto watcher = server.start();
    ASSERT_TRUE(watcher->up()) << "the test's own server did not answer";
    auto listener = std::make_unique<Listener>();
    const std::string jackLine = throughJack(listener->rate());
    const std::string stoppedLine = "audio: the JACK server stopped, playing through SDL";
    ProgramRun program(run.path, screen.programEnvironment(capture.string()), {"presets/pulse.preset"});
    ASSERT_TRUE(program.waitForLine(jackLine)) << program.out() << program.err();
    ASSERT_TRUE(listener->connect("gliderbeat:out_1", "gliderbeat:out_1", "audio-test:audio"));
    std::this_thread::sleep_for(500ms);
    pressKey(screen, "Return");
    std::this_thread::sleep_for(2s);
    EXPECT_GE(listener->onsets().size(), 3u);
    EXPECT_FALSE(soundIn(capture, 0));

    listener.reset();
    watcher.reset();
    server.stop();
    ASSERT_TRUE(program.waitForLine(stoppedLine)) << program.out() << program.err();
    const auto before = static_cast<std::streamoff>(fs::file_size(capture));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(soundIn(capture, before));

    watcher = server.start();
    ASSERT_TRUE(watcher->up()) << "the test's own server did not come back";
    listener = std::make_unique<Listener>();
    ASSERT_TRUE(waitForCount(program, jackLine, 2)) << program.out() << program.err();
    ASSERT_TRUE(listener->connect("gliderbeat:out_1", "gliderbeat:out_1", "audio-test:audio"));
    std::this_thread::sleep_for(2s);
    EXPECT_GE(listener->onsets().size(), 3u);
    EXPECT_EQ(watcher->connections("gliderbeat:out_1"), 2);

    pressKey(screen, "q");
    ASSERT_EQ(program.wait(), 0) << program.err();
    EXPECT_EQ(countLines(program, stoppedLine), 1u);
    EXPECT_EQ(program.err().find("jack"), std::string::npos) << program.err();
}

}  // namespace
