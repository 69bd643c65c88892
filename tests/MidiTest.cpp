// The MIDI the engine sends: notes, the clock going out, and an incoming
// clock followed. Everything is stamped with stream frames, 22050 a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/Engine.h"
#include "engine/midi/MidiClock.h"
#include "engine/midi/MidiNotes.h"
#include "engine/mix/NoteFanOut.h"
#include "engine/time/ClockFollower.h"

namespace {

struct MidiRecorder : MidiSink {
    void send(const MidiEvent& event) override { events.push_back(event); }

    // The events whose first byte is status (the channel left out for
    // channel messages).
    std::vector<MidiEvent> with(uint8_t status) const
    {
        std::vector<MidiEvent> found;
        for (const MidiEvent& event : events)
            if (event.bytes[0] == status || (status < 0xF0 && (event.bytes[0] & 0xF0) == status))
                found.push_back(event);
        return found;
    }

    std::vector<MidiEvent> events;
};

// An engine on the shipped palette whose sounds listed each have a living
// cell that stays alive (a block of four cells each), at bpm tenths and
// steps a beat.
Engine blocksEngine(const std::vector<SoundNumber>& sounds, int32_t bpm = 1200, int32_t steps = 4)
{
    StartValues start;
    start.rate = 22050;
    Engine engine(start, shippedPalette());
    engine.setBpm(bpm);
    engine.setStepsPerBeat(steps);
    for (size_t k = 0; k < sounds.size(); ++k) {
        const uint32_t column = static_cast<uint32_t>(4 * k + 1);
        for (uint32_t r = 1; r <= 2; ++r)
            for (uint32_t c = column; c <= column + 1; ++c) {
                engine.setCell(r, c, 1);
                engine.setSound(r, c, sounds[k]);
            }
    }
    return engine;
}

// Runs engine from frame 0 to until in passes of 256 frames, as the live
// loop does, the notes into MIDI and the clock out.
void runPasses(Engine& engine, uint64_t until, MidiRecorder& notes, MidiRecorder* clock = nullptr)
{
    MidiNotes midi(notes);
    MidiClock out;
    for (uint64_t horizon = 0; horizon <= until; horizon += 256) {
        midi.follow(engine);
        while (engine.stepTo(horizon, midi))
            midi.follow(engine);
        if (clock != nullptr)
            out.run(engine, horizon, *clock);
    }
}

TEST(MidiNotes, SteadyPulseGivesNoteOnsAtExactFractionsAndOffsHalfAStepLater)
{
    Engine engine = blocksEngine({1});
    engine.start();
    MidiRecorder out;
    runPasses(engine, 22050 * 20, out);
    const std::vector<MidiEvent> ons = out.with(0x90);
    const std::vector<MidiEvent> offs = out.with(0x80);
    ASSERT_GT(ons.size(), 150u);
    ASSERT_EQ(offs.size(), ons.size());
    // A step at 120 bpm, four a beat: 2756.25 frames (6000 at 48 kHz).
    for (size_t n = 0; n < ons.size(); ++n) {
        const double exact = static_cast<double>(ons[0].frame) + 2756.25 * static_cast<double>(n);
        ASSERT_LE(std::fabs(static_cast<double>(ons[n].frame) - exact), 0.5) << n;
        EXPECT_EQ(ons[n].bytes[0], 0x99);  // the kick on channel 10
        EXPECT_EQ(ons[n].bytes[1], 36);
        EXPECT_EQ(offs[n].bytes[0], 0x89);
        EXPECT_EQ(offs[n].bytes[1], 36);
        EXPECT_EQ(offs[n].frame, ons[n].frame + 1378);  // half a step, rounded
    }
    // At 48 kHz the note-ons are 6000 frames apart.
    const double at48k = static_cast<double>(ons.back().frame - ons.front().frame) * 48000 / 22050;
    EXPECT_NEAR(at48k / static_cast<double>(ons.size() - 1), 6000.0, 0.01);
}

// Muted, left out by a solo, on channel 0: nothing goes out for the sound.
TEST(MidiNotes, SilentSoundsAndChannelZeroSendNothing)
{
    struct Case {
        const char* name;
        void (*set)(Engine&);
        std::vector<uint8_t> notes;  // the note numbers that still sound
    };
    const Case cases[] = {
        {"plain", [](Engine&) {}, {36, 38}},
        {"kick muted", [](Engine& e) {
             SoundMix mix;
             mix.mute = true;
             e.setSoundMix(1, mix);
         }, {38}},
        {"snare solo", [](Engine& e) {
             SoundMix mix;
             mix.solo = true;
             e.setSoundMix(2, mix);
         }, {38}},
        {"kick on channel 0", [](Engine& e) {
             SoundMix mix;
             mix.midiChannel = 0;
             e.setSoundMix(1, mix);
         }, {38}},
    };
    for (const VoiceModel model : {VoiceModel::Tracks, VoiceModel::Classic}) {
        for (const Case& test : cases) {
            Engine engine = blocksEngine({1, 2});
            engine.setVoiceModel(model);
            test.set(engine);
            engine.start();
            MidiRecorder out;
            runPasses(engine, 22050, out);
            std::vector<uint8_t> first;
            for (const MidiEvent& on : out.with(0x90))
                if (on.frame == out.events.front().frame)
                    first.push_back(on.bytes[1]);
            EXPECT_EQ(first, test.notes) << test.name << (model == VoiceModel::Classic ? " classic" : " tracks");
        }
    }
}

// Louder notes, higher velocities; the classic voices' four cells of a
// sound send one note.
TEST(MidiNotes, VelocityRisesWithTheLevel)
{
    EXPECT_EQ(MidiNotes::velocity(0), 0);
    EXPECT_EQ(MidiNotes::velocity(std::pow(10.0f, -60.0f / 20)), 1);
    EXPECT_EQ(MidiNotes::velocity(1), 106);
    EXPECT_EQ(MidiNotes::velocity(4), 127);
    EXPECT_EQ(MidiNotes::velocity(100), 127);
    for (const VoiceModel model : {VoiceModel::Tracks, VoiceModel::Classic}) {
        std::vector<int> velocities;
        for (const int32_t level : {-40, -12, 0, 6}) {
            Engine engine = blocksEngine({3});
            engine.setVoiceModel(model);
            SoundMix mix;
            mix.level = level;
            engine.setSoundMix(3, mix);
            engine.start();
            MidiRecorder out;
            runPasses(engine, 100, out);
            ASSERT_EQ(out.with(0x90).size(), 1u);
            velocities.push_back(out.with(0x90)[0].bytes[2]);
        }
        for (size_t k = 1; k < velocities.size(); ++k)
            EXPECT_GT(velocities[k], velocities[k - 1]);
    }
}

// Clock out: 24 pulses a beat over an hour at 133 bpm, each within half a
// frame of its ideal place, with or without swing, after SPP 0 and Start
// at the run's first step; Stop when the run stops.
TEST(MidiClock, PulsesTwentyFourABeatWithoutDriftAndTheSwingLeavesThemAlone)
{
    for (const int32_t swing : {50, 66}) {
        Engine engine = blocksEngine({1}, 1330, 4);
        engine.setSwing(swing);
        MidiRecorder notes;
        MidiRecorder clock;
        runPasses(engine, 1000, notes, &clock);
        ASSERT_TRUE(clock.events.empty());
        engine.start();
        MidiNotes midi(notes);
        MidiClock out;
        uint64_t start = 0;
        const uint64_t hour = 22050ull * 3600;
        uint64_t horizon = 5000;
        for (; horizon <= 5000 + hour; horizon += 1024) {
            midi.follow(engine);
            while (engine.stepTo(horizon, midi)) {
            }
            if (start == 0)
                start = engine.transport().runStartFrame();
            out.run(engine, horizon, clock);
        }
        ASSERT_EQ(start, 5000u);
        ASSERT_GE(clock.events.size(), 3u);
        EXPECT_EQ(clock.events[0].bytes[0], 0xF2);
        EXPECT_EQ(clock.events[0].bytes[1], 0);
        EXPECT_EQ(clock.events[0].bytes[2], 0);
        EXPECT_EQ(clock.events[0].size, 3);
        EXPECT_EQ(clock.events[1].bytes[0], 0xFA);
        EXPECT_EQ(clock.events[1].frame, start);
        const std::vector<MidiEvent> pulses = clock.with(0xF8);
        const double perPulse = 22050.0 * 60 / 133 / 24;
        // Every pulse up to the last horizon went out, none after it.
        const uint64_t last = horizon - 1024;
        const double span = static_cast<double>(last - start) + 0.5;
        EXPECT_EQ(pulses.size(), static_cast<size_t>(std::floor(span / perPulse)) + 1) << swing;
        EXPECT_LE(pulses.back().frame, last);
        for (size_t n = 0; n < pulses.size(); ++n)
            ASSERT_LE(std::fabs(static_cast<double>(pulses[n].frame - start) - perPulse * static_cast<double>(n)), 0.5)
                << n;
        // Every sixth pulse is a step on the straight grid; with swing
        // every second step comes later than its pulse.
        const std::vector<MidiEvent> ons = notes.with(0x90);
        EXPECT_EQ(ons[2].frame, pulses[12].frame);
        if (swing == 50)
            EXPECT_EQ(ons[1].frame, pulses[6].frame);
        else
            EXPECT_GT(ons[1].frame, pulses[6].frame + 100);

        engine.stop();
        out.run(engine, 9000 + hour, clock);
        EXPECT_EQ(clock.events.back().bytes[0], 0xFC);
        EXPECT_EQ(clock.events.back().frame, 9000 + hour);
        out.run(engine, 10000 + hour, clock);
        EXPECT_EQ(clock.events.back().frame, 9000 + hour);
    }
}

// A synthetic clock coming in: pulses at frame(k), Start before pulse 0.
class ClockSource {
public:
    explicit ClockSource(double bpm) : framesPerPulse(22050.0 * 60 / bpm / 24) {}

    // The pulses due up to frame now, handed to follower.
    void sendUntil(uint64_t now, ClockFollower& follower)
    {
        while (next <= static_cast<double>(now)) {
            const auto frame = static_cast<uint64_t>(std::llround(next + jitter(pulses)));
            for (int k = 0; k < copies(pulses); ++k)
                follower.receive(MidiEvent{frame + static_cast<uint64_t>(k) * 20, {0xF8, 0, 0}, 1});
            pulseFrames.push_back(next);
            ++pulses;
            next += framesPerPulse;
        }
    }

    double framesPerPulse;
    double next = 1000;
    uint64_t pulses = 0;
    std::vector<double> pulseFrames;  // where each pulse truly was
    double (*jitter)(uint64_t) = [](uint64_t) { return 0.0; };
    // How many times pulse k is sent: 0 when it is lost, 2 when doubled.
    int (*copies)(uint64_t) = [](uint64_t) { return 1; };
};

// Where pulse k's arrival lands, between -1 and 1, scattered evenly.
double scatter(uint64_t k)
{
    return static_cast<double>((k * 2654435761u) % 2001) / 1000.0 - 1;
}

// A JACK cycle of 256 frames at 48 kHz, in frames at 22,050.
constexpr double cycle = 256 * 22050.0 / 48000;

// A live loop following source: a pass every 256 frames, the steps
// scheduled 1024 frames (46 ms) ahead. Returns the note frames.
struct FollowRun {
    FollowRun(Engine& engine, ClockSource& source) : engine(engine), source(source) {}

    void until(uint64_t end)
    {
        for (; now <= end; now += 256) {
            source.sendUntil(now, follower);
            engine.follow(follower, now);
            engine.skipMissed(now);
            while (engine.stepTo(now + 1024, notes)) {
            }
        }
    }

    // A message at frame now, after the pulses before it.
    void message(uint8_t byte)
    {
        source.sendUntil(now, follower);
        follower.receive(MidiEvent{now, {byte, 0, 0}, 1});
    }

    Engine& engine;
    ClockSource& source;
    ClockFollower follower{22050};
    NoteRecorder notes;
    uint64_t now = 0;
};

// Every step lands within 2 ms (44 frames) of its pulse: one step every
// sixth pulse at four steps a beat, counted from the first pulse after
// Start.
double expectStepsOnPulses(const FollowRun& run, size_t startPulse, size_t fromStep, const char* what)
{
    const std::vector<NoteEvent>& notes = run.notes.notes;
    EXPECT_GT(notes.size(), fromStep + 20) << what;
    double worst = 0;
    for (size_t s = fromStep; s < notes.size(); ++s) {
        const size_t pulse = startPulse + 6 * s;
        if (pulse >= run.source.pulseFrames.size())
            break;  // scheduled ahead of a pulse still to come
        const double off = std::fabs(static_cast<double>(notes[s].frame) - run.source.pulseFrames[pulse]);
        worst = std::max(worst, off);
        EXPECT_LE(off, 44.1) << what << ": step " << s;
        if (off > 44.1)
            break;
    }
    return worst;
}

TEST(ClockFollower, StepsLandOnTheIncomingPulsesSteadyOrJittered)
{
    struct Case {
        const char* name;
        double (*jitter)(uint64_t);
    };
    const Case cases[] = {
        {"steady", [](uint64_t) { return 0.0; }},
        // Up to 1 ms either way, as a USB port's stamps scatter.
        {"jittered", [](uint64_t k) { return 22.0 * std::sin(static_cast<double>(k * k % 1000)); }},
    };
    for (const Case& test : cases) {
        Engine engine = blocksEngine({1}, 1200, 4);
        ClockSource source(133);
        source.jitter = test.jitter;
        FollowRun run(engine, source);
        run.until(22050);  // the clock runs before Start
        EXPECT_TRUE(engine.transport().followsClock());
        EXPECT_NEAR(engine.transport().followedBpm(), 1330, 2) << test.name;
        EXPECT_FALSE(engine.isRunning());
        run.message(0xFA);
        const size_t startPulse = source.pulses;
        run.until(22050 * 30);
        EXPECT_TRUE(engine.isRunning());
        expectStepsOnPulses(run, startPulse, 0, test.name);
        EXPECT_EQ(engine.bpm(), 1200) << "the song's own tempo stays";
        run.message(0xFC);
        run.until(22050 * 31);
        EXPECT_FALSE(engine.isRunning()) << test.name;
    }
}

// Pulses are counted from Start, never inferred from the tempo: a clock
// whose pulses scatter by a JACK cycle, come early or late by a whole
// one, come twice or not at all keeps every step within 2 ms of the true
// place of its pulse, and the grid never moves by a pulse.
TEST(ClockFollower, StepsStayOnTheCountedPulsesHoweverTheyArrive)
{
    struct Case {
        const char* name;
        double (*jitter)(uint64_t);
        int (*copies)(uint64_t);
    };
    const auto once = [](uint64_t) { return 1; };
    const Case cases[] = {
        {"scattered over a cycle", [](uint64_t k) { return scatter(k) * cycle / 2; }, once},
        {"a cycle early or late",
         [](uint64_t k) { return k % 29 == 0 ? cycle : k % 31 == 0 ? -cycle : 0.0; }, once},
        {"doubled", [](uint64_t) { return 0.0; }, [](uint64_t k) { return k % 41 == 40 ? 2 : 1; }},
        {"dropped", [](uint64_t) { return 0.0; }, [](uint64_t k) { return k % 37 == 36 ? 0 : 1; }},
        {"scattered, doubled and dropped", [](uint64_t k) { return scatter(k) * cycle / 2; },
         [](uint64_t k) { return k % 41 == 40 ? 2 : k % 37 == 36 ? 0 : 1; }},
    };
    for (const Case& test : cases) {
        Engine engine = blocksEngine({1}, 1200, 4);
        ClockSource source(120);
        source.jitter = test.jitter;
        source.copies = test.copies;
        FollowRun run(engine, source);
        run.until(22050);
        run.message(0xFA);
        const size_t startPulse = source.pulses;
        run.until(22050 * 60);
        const double worst = expectStepsOnPulses(run, startPulse, 0, test.name);
        std::printf("%s: every step within %.1f frames of its pulse\n", test.name, worst);
    }
}

// A Song Position Pointer before Continue starts the run that far into
// the song, its first step on the first pulse after Continue; Continue
// alone goes on from where Stop left it.
TEST(ClockFollower, SongPositionAndContinueStartWhereTheSongStands)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    engine.setLoopMode(1);
    engine.setLoopLength(16);
    engine.setPatternFirst(true);
    ClockSource source(120);
    FollowRun run(engine, source);
    run.until(22050);
    run.follower.receive(MidiEvent{run.now, {0xF2, 5, 0}, 3});  // five sixteenths: five steps in
    run.message(0xFB);
    const size_t firstPulse = source.pulses;
    run.until(22050 + 4000);
    ASSERT_FALSE(run.notes.notes.empty());
    EXPECT_NEAR(static_cast<double>(run.notes.notes[0].frame), source.pulseFrames[firstPulse], 44.1);
    const uint32_t expected = 5 + static_cast<uint32_t>(run.notes.notes.size()) - 1;
    EXPECT_EQ(engine.transport().generation(), expected % 16);

    run.message(0xFC);
    const size_t stopped = source.pulses;
    run.until(22050 * 3);
    EXPECT_FALSE(engine.isRunning());
    run.message(0xFB);
    // Where the Stop left the song, in pulses: the next step of the song's
    // grid comes first.
    const int64_t position = run.follower.startPosition();
    EXPECT_EQ(position, 30 + static_cast<int64_t>(stopped - firstPulse));
    const int64_t behind = (position + 5) / 6;
    const size_t again = source.pulses + static_cast<size_t>(behind * 6 - position);
    run.notes.notes.clear();
    run.until(22050 * 3 + 4000);
    ASSERT_FALSE(run.notes.notes.empty());
    EXPECT_NEAR(static_cast<double>(run.notes.notes[0].frame), source.pulseFrames[again], 44.1);
    EXPECT_EQ(engine.transport().generation(), (behind + run.notes.notes.size() - 1) % 16);
}

// From 133 to 100 bpm mid-run: after a beat of the new tempo the steps are
// on the pulses again.
TEST(ClockFollower, FollowsATempoChange)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    ClockSource source(133);
    FollowRun run(engine, source);
    run.until(5000);
    run.message(0xFA);
    const size_t startPulse = source.pulses;
    run.until(22050 * 10);
    const size_t changed = source.pulses;
    source.framesPerPulse = 22050.0 * 60 / 100 / 24;
    run.until(22050 * 30);
    EXPECT_EQ(engine.transport().followedBpm(), 1000);
    // The first step at least two beats after the change.
    const size_t settled = (changed - startPulse) / 6 + 8;
    expectStepsOnPulses(run, startPulse, settled, "after the change");
}

// The clock stops without a Stop: two seconds on, the song's own tempo
// takes over from the last step, and the run goes on.
TEST(ClockFollower, LostClockGivesTheTempoBackAfterTwoSeconds)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    ClockSource source(133);
    FollowRun run(engine, source);
    run.until(5000);
    run.message(0xFA);
    run.until(22050 * 5);
    ASSERT_TRUE(engine.transport().followsClock());
    const double lastPulse = source.pulseFrames.back();
    source.next = 1e18;  // no more pulses
    run.until(static_cast<uint64_t>(lastPulse) + 44000);
    EXPECT_TRUE(engine.transport().followsClock());
    run.until(static_cast<uint64_t>(lastPulse) + 44200);
    EXPECT_FALSE(engine.transport().followsClock());
    const size_t before = run.notes.notes.size();
    run.until(22050 * 20);
    EXPECT_TRUE(engine.isRunning());
    const std::vector<NoteEvent>& notes = run.notes.notes;
    ASSERT_GT(notes.size(), before + 10);
    for (size_t n = before + 1; n < notes.size(); ++n) {
        const uint64_t gap = notes[n].frame - notes[n - 1].frame;
        EXPECT_TRUE(gap == 2756 || gap == 2757) << n;
    }
}

// Continue starts as Start does; a run the buttons started while a clock
// comes in takes the next pulse for its first step.
TEST(ClockFollower, ContinueStartsAndAButtonStartLandsOnAPulse)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    ClockSource source(133);
    FollowRun run(engine, source);
    run.until(5000);
    run.message(0xFB);
    const size_t startPulse = source.pulses;
    run.until(22050 * 3);
    expectStepsOnPulses(run, startPulse, 0, "continue");
    run.message(0xFC);
    run.until(22050 * 4);
    ASSERT_FALSE(engine.isRunning());
    run.notes.notes.clear();
    engine.start();
    run.until(22050 * 8);
    ASSERT_GT(run.notes.notes.size(), 20u);
    const double first = static_cast<double>(run.notes.notes[0].frame);
    size_t pulse = 0;
    while (pulse + 1 < source.pulseFrames.size() && source.pulseFrames[pulse] < first - 30)
        ++pulse;
    expectStepsOnPulses(run, pulse, 0, "button start");
}

// A clock that starts with its Start: the run waits for its pulses, so
// its first step is not played twice, once on the song's own tempo.
TEST(ClockFollower, ARunStartedWithItsClockWaitsForThePulses)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    ClockSource source(133);
    source.next = 5300;  // the first pulse just after Start
    FollowRun run(engine, source);
    run.until(5000);
    run.message(0xFA);
    run.until(22050 * 3);
    ASSERT_FALSE(run.notes.notes.empty());
    EXPECT_GE(run.notes.notes[0].frame, static_cast<uint64_t>(source.pulseFrames[0]));
    expectStepsOnPulses(run, 0, 1, "clock with its start");
}

// A frame loop that stalls for 300 ms does not catch up on the steps it
// missed in a burst: they are skipped, and the run goes on on the same grid
// of every sixth pulse.
TEST(ClockFollower, StepsMissedInAStallAreSkippedNotBunched)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    ClockSource source(133);
    FollowRun run(engine, source);
    run.until(900);
    run.message(0xFA);
    run.until(22050 * 2);
    const size_t before = run.notes.notes.size();
    run.now += 22050 * 3 / 10;
    run.until(22050 * 4);
    const std::vector<NoteEvent>& notes = run.notes.notes;
    ASSERT_GT(notes.size(), before + 10);
    for (size_t s = 1; s < notes.size(); ++s)
        EXPECT_GT(notes[s].frame, notes[s - 1].frame + 2000) << "step " << s;
    auto pulseOf = [&](const NoteEvent& note) {
        return (static_cast<double>(note.frame) - source.pulseFrames[0]) / source.framesPerPulse;
    };
    const double first = std::round(pulseOf(notes[1])) - 6;  // the run's first step came late
    for (size_t s = before + 1; s < notes.size(); ++s) {
        const double sinceFirst = pulseOf(notes[s]) - first;
        EXPECT_NEAR(sinceFirst, 6 * std::round(sinceFirst / 6), 0.05) << "step " << s;
    }
}

// The tempo shown while following is the incoming one; the clock sent out
// stays quiet then.
TEST(ClockFollower, ClockOutStaysQuietWhileFollowing)
{
    Engine engine = blocksEngine({1}, 1200, 4);
    ClockSource source(90);
    FollowRun run(engine, source);
    MidiClock out;
    MidiRecorder clock;
    run.until(5000);
    run.message(0xFA);
    for (uint64_t end = 22050; end <= 22050 * 4; end += 22050) {
        run.until(end);
        out.run(engine, run.now, clock);
    }
    EXPECT_EQ(engine.transport().followedBpm(), 900);
    EXPECT_TRUE(clock.events.empty());
}

}  // namespace

namespace {

// What a live loop hands on from one engine: its notes to the voices and
// to MIDI, and its clock, each pass 256 frames on with a lead as a sound
// device or MIDI out gives, or none; a pass skips the steps it missed.
struct LiveLoop {
    LiveLoop(VoiceModel model, uint64_t lead) : engine(blocksEngine({1, 2})), lead(lead)
    {
        engine.setLoopMode(0);
        engine.setVoiceModel(model);
        for (uint32_t c = 10; c <= 12; ++c) {  // a blinker, so that the generations show
            engine.setCell(6, c, 1);
            engine.setSound(6, c, 3);
        }
        engine.start();
    }

    void pass(uint64_t now)
    {
        // Without a lead a step comes when its time has passed; one more
        // than a quarter of a step late is missed.
        const uint64_t missed = lead > 0 ? now : now - std::min<uint64_t>(now, 2756 / 4);
        midi.follow(engine);
        engine.skipMissed(missed);
        while (engine.stepTo(now + lead, both))
            midi.follow(engine);
        out.run(engine, now + lead, clock, missed);
    }

    Engine engine;
    uint64_t lead;
    NoteRecorder notes;
    MidiRecorder midiOut;
    MidiRecorder clock;
    MidiNotes midi{midiOut};
    NoteFanOut both{notes, midi};
    MidiClock out;
};

std::vector<uint64_t> framesOf(const std::vector<NoteEvent>& notes)
{
    std::vector<uint64_t> frames;
    for (const NoteEvent& note : notes)
        frames.push_back(note.frame);
    return frames;
}

std::vector<uint64_t> framesOf(const std::vector<MidiEvent>& events)
{
    std::vector<uint64_t> frames;
    for (const MidiEvent& event : events)
        frames.push_back(event.frame);
    return frames;
}

}  // namespace

// A frame loop that stands still for three seconds skips the steps it
// missed, in either voice model, with a lead or without: no note, MIDI
// note or clock pulse of them is sent late, what is sent lies where a run
// that never stalled sends it, and the song stands where that run's does.
TEST(MissedSteps, AStalledLoopSkipsThemAndTheSongGoesOn)
{
    struct Case {
        const char* name;
        VoiceModel model;
        uint64_t lead;
    };
    const Case cases[] = {
        {"tracks with a lead", VoiceModel::Tracks, 1024},
        {"classic with a lead", VoiceModel::Classic, 1024},
        {"tracks without", VoiceModel::Tracks, 0},
        {"classic without", VoiceModel::Classic, 0},
    };
    for (const Case& test : cases) {
        LiveLoop steady(test.model, test.lead);
        LiveLoop stalled(test.model, test.lead);
        const uint64_t stallFrom = 22050 * 2;
        const uint64_t stallTo = 22050 * 5;
        for (uint64_t now = 0; now <= 22050 * 8; now += 256) {
            steady.pass(now);
            if (now < stallFrom || now >= stallTo)
                stalled.pass(now);
        }
        const auto inSteady = [](const std::vector<uint64_t>& frames, const std::vector<uint64_t>& all) {
            return std::all_of(frames.begin(), frames.end(),
                               [&](uint64_t f) { return std::find(all.begin(), all.end(), f) != all.end(); });
        };
        const std::vector<std::vector<uint64_t>> sent = {
            framesOf(stalled.notes.notes), framesOf(stalled.midiOut.with(0x90)), framesOf(stalled.clock.with(0xF8))};
        const std::vector<std::vector<uint64_t>> heard = {
            framesOf(steady.notes.notes), framesOf(steady.midiOut.with(0x90)), framesOf(steady.clock.with(0xF8))};
        const char* kinds[] = {"notes", "MIDI notes", "clock pulses"};
        for (size_t k = 0; k < sent.size(); ++k) {
            EXPECT_TRUE(inSteady(sent[k], heard[k])) << test.name << ": " << kinds[k];
            const uint64_t missedTill = test.lead > 0 ? stallTo : stallTo - 2756 / 4;
            for (uint64_t frame : sent[k])
                EXPECT_FALSE(frame > stallFrom + 256 + test.lead && frame < missedTill)
                    << test.name << ": " << kinds[k] << " at " << frame;
            EXPECT_GT(sent[k].size(), heard[k].size() / 2) << test.name << ": " << kinds[k];
        }
        EXPECT_EQ(stalled.engine.transport().generation(), steady.engine.transport().generation()) << test.name;
        EXPECT_EQ(stalled.engine.cells().data, steady.engine.cells().data) << test.name;
    }
}
