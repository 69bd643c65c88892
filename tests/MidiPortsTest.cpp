#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <thread>

#include "ProgramRun.h"
#include "RunDirectory.h"
#include "config/Settings.h"
#include "engine/mix/AudioFormat.h"
#include "midi/AlsaMidi.h"
#include "midi/MidiPorts.h"
#include "midi/StreamTime.h"

namespace {

// The mappings are checked at the older rate, whose buffers they were
// measured with.
constexpr uint32_t rate = AudioFormat::classicRate;
constexpr uint32_t buffer = AudioFormat::bufferFrames(rate);
constexpr double usPerFrame = 1e6 / rate;

// The shipped config.ini with other MIDI systems: the first record of a key
// counts, so the shipped ones are replaced.
void setMidi(const std::filesystem::path& config, const std::string& out, const std::string& in)
{
    std::ifstream read(config);
    std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    const std::pair<std::string, std::string> keys[] = {{"midi.out = [", out}, {"midi.in = [", in}};
    for (const auto& [key, value] : keys) {
        const size_t at = text.find(key);
        text.replace(at + key.size(), text.find(']', at) - at - key.size(), value);
    }
    std::ofstream(config) << text;
}

// A stream that moves in buffers, or in SDL's milliseconds, read by a frame
// loop at uneven moments, late by up to late microseconds; the stream's
// clock runs ppm parts in a million slower than the MIDI clock. After ten
// seconds of readings, the mapping puts every frame within within
// microseconds of the moment it is really heard, over ten minutes: a reading
// that comes right after a buffer's step is rare, and the mapping creeps
// later between two of them.
TEST(StreamTime, FollowsTheStreamWithoutItsSteps)
{
    struct Case {
        const char* name;
        uint32_t step;  // frames the position moves at once
        uint32_t latency;
        double late;    // microseconds
        double ppm;
        double within;  // microseconds
    };
    const Case cases[] = {
        {"buffers", buffer, buffer, 20000, 0, 1500},
        {"milliseconds", 22, 0, 10000, 0, 300},
        {"buffers of a fast card", buffer, buffer, 20000, -100, 1500},
        {"buffers of a slow card", buffer, buffer, 20000, 100, 1500},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StreamTime time(rate);
        time.setLatency(test.latency);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> lateness(0, test.late);
        const double start = 5e9;
        const double scale = usPerFrame * (1 + test.ppm * 1e-6);
        // The moment the stream's position reaches frame, and the moment the
        // frame is heard.
        const auto reached = [&](double frame) { return start + frame * scale; };
        double worst = 0;
        for (double now = start; now < start + 600e6; now += 10000 + lateness(random)) {
            const auto frame = static_cast<uint64_t>((now - start) / scale);
            const uint64_t position = frame / test.step * test.step;
            time.observe(position, static_cast<int64_t>(now));
            if (now < start + 10e6)
                continue;
            const uint64_t ahead = position + 2048;
            const double heard = reached(static_cast<double>(ahead + test.latency));
            worst = std::max(worst, std::fabs(static_cast<double>(time.heardAt(ahead)) - heard));
            // Coming in, the same mapping turned round.
            EXPECT_NEAR(static_cast<double>(time.frameAt(time.heardAt(ahead))), static_cast<double>(ahead), 1);
        }
        EXPECT_LT(worst, test.within);
    }
}

// How far values stray from the straight line fitted through them by least
// squares against their index.
double strayFromLine(const std::vector<double>& values)
{
    const auto n = static_cast<double>(values.size());
    double meanK = (n - 1) / 2;
    double meanV = 0;
    for (double value : values)
        meanV += (value - values.front()) / n;
    double across = 0;
    double square = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        across += (static_cast<double>(k) - meanK) * (values[k] - values.front() - meanV);
        square += (static_cast<double>(k) - meanK) * (static_cast<double>(k) - meanK);
    }
    double worst = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        const double line = meanV + across / square * (static_cast<double>(k) - meanK);
        worst = std::max(worst, std::fabs(values[k] - values.front() - line));
    }
    return worst;
}

// JACK's frames against a stream on the system's clock in SDL's
// milliseconds, read by a frame loop every 10 to 12 ms. The server runs
// some parts in a million fast or slow on average, and may drop a cycle of
// 256 frames now and then, which sets its frames back for good, or wakes
// its cycles late and catches up, which holds its frames back for a while
// (up to lag frames). A step's
// message, handed over 1024 stream frames ahead of its frame as the frame
// loop does, is never due before the clock's reading at hand-over (so it
// reaches its cycle in time), and the steps of the last minute lie on a
// straight line in JACK's frames within 16 frames, whatever the cycles did.
TEST(StreamLine, LeavesOnAStraightLineWhateverTheServersCyclesDo)
{
    struct Case {
        const char* name;
        double ppm;
        int dropEvery;  // readings between dropped cycles; 0 for none
        double lag;
        double seconds;
    };
    const Case cases[] = {
        {"a steady server", 0, 0, 0, 65},
        {"a server dropping cycles", 0, 7, 0, 65},
        {"a server catching up", 0, 0, 1500, 65},
        {"a busy server, 3 % slow", -30000, 0, 0, 65},
        {"a fast card's server", 100, 0, 0, 600},
        {"a slow card's server dropping cycles", -100, 50, 0, 600},
    };
    constexpr double jackRate = 48000;
    constexpr double step = rate / 8.0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StreamLine line(jackRate, rate);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(0, 0.002);
        std::uniform_real_distribution<double> lag(0, test.lag);
        double dropped = 0;
        int reading = 0;
        uint64_t next = 0;
        std::vector<double> sent;
        double leastAhead = 1e9;
        for (double now = 0; now < test.seconds; now += 0.01 + jitter(random)) {
            if (test.dropEvery > 0 && ++reading % test.dropEvery == 0)
                dropped += 256;
            const double steady = 5e9 + now * jackRate * (1 + test.ppm * 1e-6) - dropped;
            const double jack = steady - lag(random);
            const auto position = static_cast<uint64_t>(std::floor(now * 1000)) * rate / 1000;
            line.observe(position, static_cast<int64_t>(jack));
            for (; static_cast<double>(next) * step <= static_cast<double>(position + 1024); ++next) {
                const double at = static_cast<double>(line.heardAt(static_cast<uint64_t>(std::llround(static_cast<double>(next) * step))));
                if (now < test.seconds - 60)
                    continue;
                sent.push_back(at);
                leastAhead = std::min(leastAhead, at - steady);
            }
        }
        EXPECT_GT(leastAhead, 0);
        EXPECT_LT(strayFromLine(sent), 16);
        std::printf("%s: at least %.0f frames ahead, %.1f frames off the line, rate error %.6f\n", test.name,
                    leastAhead, strayFromLine(sent), line.rateError());
        // Coming in, the same line turned round.
        EXPECT_NEAR(static_cast<double>(line.frameAt(line.heardAt(123456789))), 123456789, 1);
    }
}

// A port of the test's own: what was sent when, and what is waiting to come in.
class RecordingPort : public MidiPort {
public:
    int64_t now() override { return clock; }
    void sendAt(int64_t ticks, const MidiEvent& event) override { sent.emplace_back(ticks, event); }
    bool take(int64_t& ticks, MidiEvent& event) override
    {
        if (incoming.empty())
            return false;
        ticks = incoming.front().first;
        event = incoming.front().second;
        incoming.erase(incoming.begin());
        return true;
    }
    Status connect(const std::string&) override { return {}; }
    std::string clientName() const override { return name; }

    int64_t clock = 0;
    std::string name;
    std::vector<std::pair<int64_t, MidiEvent>> sent;
    std::vector<std::pair<int64_t, MidiEvent>> incoming;
};

// A message leaves at the moment its frame is heard, the latency included,
// and one coming in is stamped with the frame heard as it arrived. Nothing
// goes out before the stream's time is known.
TEST(MidiPorts, StampsMessagesWithTheStreamsTime)
{
    auto port = std::make_shared<RecordingPort>();
    MidiPorts ports(port, port, rate);
    const MidiEvent note{44100 + 512, {0x99, 36, 100}, 3};
    ports.send(note);
    EXPECT_TRUE(port->sent.empty());

    port->clock = 1000000;
    ports.observe(22050, 512);
    ports.send(note);
    ASSERT_EQ(port->sent.size(), 1u);
    // One second and two buffers after the frame the stream stood at.
    EXPECT_NEAR(static_cast<double>(port->sent[0].first), 2000000 + 1024 * usPerFrame, 1);
    EXPECT_EQ(port->sent[0].second.bytes, note.bytes);

    port->incoming.push_back({1500000, MidiEvent{0, {0xF8, 0, 0}, 1}});
    MidiEvent pulse;
    ASSERT_TRUE(ports.take(pulse));
    EXPECT_NEAR(static_cast<double>(pulse.frame), 22050 + 11025 - 512, 1);
    EXPECT_EQ(pulse.bytes[0], 0xF8);
    EXPECT_FALSE(ports.take(pulse));
}

// A port whose system mixes the stream on its own clock (the sound through
// JACK): frames map onto its ticks exactly, the latency aside, across the
// wrap of its 32-bit frames, once its first mixed cycle gives the offset.
TEST(MidiPorts, AStreamMixedOnThePortsClockMapsFrameForFrame)
{
    class MixingPort : public RecordingPort {
    public:
        bool mixesStream() const override { return true; }
        bool streamOffset(int64_t& ticks) const override
        {
            ticks = offset;
            return offset != 0;
        }
        int64_t offset = 0;
    };
    auto port = std::make_shared<MixingPort>();
    MidiPorts ports(port, port, rate);
    const MidiEvent note{2000, {0x99, 36, 100}, 3};
    ports.observe(0, 512);
    ports.send(note);
    EXPECT_TRUE(port->sent.empty());

    port->offset = 0xFFFFFF00;
    ports.observe(1000, 512);
    ports.send(note);
    ASSERT_EQ(port->sent.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(port->sent[0].first), 0xFFFFFF00u + 2000u);

    struct Case {
        int64_t ticks;  // as the port stamps an arrival, past the wrap
        uint64_t frame;
    };
    const Case cases[] = {
        {0xFFFFFF00 + 1500, 1500},
        {int64_t{0x100000000} + 0x6D0, 2000},
        {0xFFFFFF00 - 5000, 0},
    };
    for (const Case& test : cases) {
        port->incoming.push_back({test.ticks, MidiEvent{0, {0xF8, 0, 0}, 1}});
        MidiEvent pulse;
        ASSERT_TRUE(ports.take(pulse));
        EXPECT_EQ(pulse.frame, test.frame) << test.ticks;
    }
}

// The start line names the client only when the system gave another name
// than the program's own: a second copy on one JACK server is told apart.
TEST(MidiPorts, TheStartLineNamesAClientOfAnotherName)
{
    Settings settings;
    settings.midiOut = "jack";
    settings.midiIn = "jack";
    const std::pair<std::string, std::string> cases[] = {
        {"", "midi: out jack, in jack."},
        {"gliderbeat", "midi: out jack, in jack."},
        {"gliderbeat-01", "midi: out jack, in jack, as gliderbeat-01."},
    };
    for (const auto& [name, line] : cases) {
        SCOPED_TRACE(name);
        auto port = std::make_shared<RecordingPort>();
        port->name = name;
        EXPECT_EQ(MidiPorts(port, port, rate).startLine(settings), line);
    }
    auto port = std::make_shared<RecordingPort>();
    port->name = "gliderbeat-02";
    EXPECT_EQ(MidiPorts(nullptr, port, rate).startLine(settings), "midi: out off, in jack, as gliderbeat-02.");
}

// Without the sequencer's device, the ALSA ports fail with the one line
// that names it.
TEST(MidiPorts, AlsaWithoutTheSequencerSaysWhatIsMissing)
{
    const auto opened = AlsaMidi::open(true, true, "/nonexistent/snd/seq");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "midi: /nonexistent/snd/seq is missing, playing without MIDI");
}

// The real program asked for MIDI where there is none prints one line for
// each system that is missing and plays on.
TEST(MidiPorts, TheProgramPlaysOnWithoutMidi)
{
    if (!ProgramRun::launcher().empty())
        GTEST_SKIP() << "runs the program itself";
    struct Case {
        const char* out;
        const char* in;
        std::vector<std::string> lines;
    };
    const std::string noJack = "midi: no JACK server running, playing without MIDI";
    const std::string noAlsa = "midi: /dev/snd/seq is missing, playing without MIDI";
    std::vector<Case> cases = {{"jack", "jack", {noJack}}, {"off", "jack", {noJack}}};
    if (!std::filesystem::exists("/dev/snd/seq")) {
        cases.push_back({"alsa", "off", {noAlsa}});
        cases.push_back({"alsa", "jack", {noAlsa, noJack}});
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.out) + " " + test.in);
        RunDirectory run;
        setMidi(run.path / "config.ini", test.out, test.in);
        // A server name no server has.
        ProgramRun program(run.path, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"},
                                      {"JACK_DEFAULT_SERVER", "gliderbeat-test-none"}});
        ASSERT_TRUE(program.waitForLine("pattern 0 created.")) << program.out() << program.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<std::string> midi;
        for (const std::string& line : program.outLines())
            if (line.rfind("midi", 0) == 0)
                midi.push_back(line);
        EXPECT_EQ(midi, test.lines);
        EXPECT_EQ(program.err().find("jack"), std::string::npos) << program.err();
        EXPECT_EQ(program.wait(std::chrono::seconds(1)), -1) << "the program ended";
    }
}

}  // namespace
