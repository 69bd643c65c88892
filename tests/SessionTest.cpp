// The engine keeping to a session's shared beat clock, replayed without a
// network: a scripted session stands in for Link. Everything is stamped
// with stream frames, 22050 a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/Engine.h"
#include "engine/time/SessionClock.h"

namespace {

constexpr double rate = 22050;

// A session as Link keeps it: a line of beats that a tempo change bends at
// its frame (the line before it kept for the steps played before). A start from this side alone puts a bar's first beat at once;
// with others in the session the beats go on and the run waits for the bar.
class ScriptedSession : public SessionClock {
public:
    void enable(bool on) override { enabled = on; }
    void observe(uint64_t, uint32_t) override {}
    SessionTimeline read(uint64_t now) override
    {
        SessionTimeline timeline;
        timeline.frame = static_cast<double>(now);
        timeline.beat = beatAt(timeline.frame);
        timeline.bpm = line().bpm;
        timeline.framesPerBeat = rate * 60 / line().bpm;
        timeline.playing = playing;
        timeline.changedFrame = changed;
        return timeline;
    }
    void setTempo(double tempo, uint64_t now) override
    {
        changeTempo(tempo, static_cast<double>(now));
        sentTempo.push_back(tempo);
    }
    void setPlaying(bool on, uint64_t now) override
    {
        play(on, static_cast<double>(now));
        if (on && !others)
            lines.push_back(Line{static_cast<double>(now), 0, line().bpm});
        sentPlaying.push_back(on);
    }

    // What another peer does.
    void changeTempo(double tempo, double frame) { lines.push_back(Line{frame, beatAt(frame), tempo}); }
    void play(bool on, double frame)
    {
        playing = on;
        changed = frame;
    }

    struct Line {
        double frame;
        double beat;
        double bpm;
    };
    const Line& line() const { return lines.back(); }
    const Line& lineAt(double frame) const
    {
        size_t k = lines.size() - 1;
        while (k > 0 && lines[k].frame > frame)
            --k;
        return lines[k];
    }
    double beatAt(double frame) const
    {
        const Line& at = lineAt(frame);
        return at.beat + (frame - at.frame) * at.bpm / (60 * rate);
    }

    bool others = false;
    bool enabled = false;
    // The session's beats began before this side came.
    std::vector<Line> lines{Line{0, 1.3, 120}};
    bool playing = false;
    double changed = 0;
    std::vector<double> sentTempo;
    std::vector<bool> sentPlaying;
};

// The live loop with the session joined: a pass every 256 frames, the
// steps scheduled 1024 frames ahead; keeps the frame of every step.
struct SessionRun {
    explicit SessionRun(ScriptedSession& session, int32_t steps = 4) : engine(testStart(), shippedPalette()), session(session)
    {
        engine.setStepsPerBeat(steps);
        engine.setLink(true);
    }

    void until(double seconds)
    {
        for (; static_cast<double>(now) <= seconds * rate; now += 256) {
            engine.followSession(session, now);
            while (engine.stepTo(now + lead, notes))
                steps.push_back(engine.transport().sampleClock().last());
        }
    }

    // The steps from the k-th on lie on the session's grid, one after the
    // other, each within a frame of its place; but for those queued ahead
    // of a tempo change, which the change moved under them.
    void expectOnGrid(size_t from, const char* what) const
    {
        const double perBeat = engine.stepsPerBeat();
        ASSERT_GT(steps.size(), from + 8) << what;
        for (size_t k = from; k < steps.size(); ++k) {
            const auto frame = static_cast<double>(steps[k]);
            const ScriptedSession::Line& line = session.lineAt(frame);
            if (k > from && frame < line.frame + lead + 256)
                continue;
            const double place = session.beatAt(frame) * perBeat;
            const double framesPerStep = rate * 60 / line.bpm / perBeat;
            EXPECT_LE(std::fabs(place - std::round(place)) * framesPerStep, 1.0) << what << ": step " << k;
            if (k > from) {
                const double before = std::round(session.beatAt(static_cast<double>(steps[k - 1])) * perBeat);
                EXPECT_EQ(std::round(place) - before, 1) << what << ": step " << k << " after a gap";
            }
        }
    }

    // The beat the k-th step landed on.
    double beatOf(size_t k) const { return session.beatAt(static_cast<double>(steps.at(k))); }

    static constexpr uint64_t lead = 1024;
    Engine engine;
    ScriptedSession& session;
    NoteRecorder notes;
    std::vector<uint64_t> steps;
    uint64_t now = 0;
};

}  // namespace

// Another peer starts mid-bar: the run's first step lands on the next
// bar's first beat, every step after it on the grid, through a tempo
// change of the session's mid-run, whatever the steps a beat.
TEST(Session, StepsLandOnTheSessionsGridFromTheBarAfterItsStart)
{
    struct Case {
        int32_t steps;
        double bpm;
        double laterBpm;
    };
    const Case cases[] = {{4, 120, 133.3}, {3, 97.5, 60}, {5, 140, 175.25}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.steps << " steps a beat at " << test.bpm);
        ScriptedSession session;
        session.others = true;
        session.lines[0].bpm = test.bpm;
        SessionRun run(session, test.steps);
        run.until(1);
        EXPECT_TRUE(session.enabled);
        EXPECT_FALSE(run.engine.isRunning());
        const auto started = static_cast<double>(run.now);
        session.play(true, started);
        run.until(5);
        session.changeTempo(test.laterBpm, static_cast<double>(run.now));
        run.until(10);
        EXPECT_TRUE(run.engine.isRunning());
        EXPECT_NEAR(run.beatOf(0), std::ceil(session.beatAt(started) / 4) * 4, 1e-4) << "the bar after the start";
        run.expectOnGrid(0, "a run the session started");
        EXPECT_EQ(run.engine.transport().followedBpm(), std::lround(test.laterBpm * 10));
    }
}

// A start or a stop on either side reaches the other; a start from this
// side alone plays at once, and a start from another peer waits for the
// bar. Off, the run goes on at the song's own tempo without a gap.
TEST(Session, StartAndStopGoBothWays)
{
    ScriptedSession session;
    SessionRun run(session);
    run.until(0.5);
    run.engine.start();
    run.until(1);
    ASSERT_EQ(session.sentPlaying, std::vector<bool>{true});
    EXPECT_TRUE(session.playing);
    ASSERT_FALSE(run.steps.empty());
    EXPECT_LE(static_cast<double>(run.steps[0]) - 0.5 * rate, 256 + 1024) << "at once, within a pass";
    EXPECT_NEAR(std::fmod(run.beatOf(0), 4), 0, 1e-4);

    session.play(false, static_cast<double>(run.now));
    run.until(2);
    EXPECT_FALSE(run.engine.isRunning()) << "stopped by the session";
    session.play(true, static_cast<double>(run.now));
    run.steps.clear();
    run.until(6);
    EXPECT_TRUE(run.engine.isRunning()) << "started by the session";
    EXPECT_NEAR(std::fmod(run.beatOf(0), 4), 0, 1e-4);
    EXPECT_GE(static_cast<double>(run.steps[0]), 2 * rate);
    run.expectOnGrid(0, "a run the session restarted");

    run.engine.stop();
    run.until(6.5);
    EXPECT_FALSE(session.playing) << "stopped from here";
    EXPECT_EQ(session.sentPlaying, (std::vector<bool>{true, false}));

    run.engine.start();
    run.until(8);
    run.steps.clear();
    run.engine.setLink(false);
    run.until(10);
    EXPECT_FALSE(session.enabled);
    EXPECT_TRUE(run.engine.isRunning());
    const double ownStep = rate * 60 / (run.engine.bpm() / 10.0) / 4;
    ASSERT_GT(run.steps.size(), 8u);
    for (size_t k = 1; k < run.steps.size(); ++k)
        EXPECT_NEAR(static_cast<double>(run.steps[k] - run.steps[k - 1]), ownStep, 1) << "step " << k;
}

// Joining offers this side's tempo; then whichever side changed it wins:
// the session's comes into the song (to its tenths, kept within the
// song's 300 beats a minute, the steps keeping the session's own), and a
// change from the menu goes out.
TEST(Session, TempoGoesBothWays)
{
    ScriptedSession session;
    SessionRun run(session);
    run.engine.setBpm(1015);
    run.until(0.2);
    EXPECT_EQ(session.sentTempo, std::vector<double>{101.5});
    session.changeTempo(133.37, static_cast<double>(run.now));
    run.until(0.4);
    EXPECT_EQ(run.engine.bpm(), 1334);
    run.engine.setBpm(run.engine.bpm() + 10);
    run.until(0.6);
    EXPECT_EQ(session.sentTempo, (std::vector<double>{101.5, 134.4}));
    EXPECT_DOUBLE_EQ(session.line().bpm, 134.4);
    session.changeTempo(420, static_cast<double>(run.now));
    run.until(0.8);
    EXPECT_EQ(run.engine.bpm(), 3000);
    EXPECT_EQ(session.sentTempo.size(), 2u) << "a tempo beyond the song's is not sent back";
    run.engine.start();
    run.until(3);
    EXPECT_EQ(run.engine.transport().followedBpm(), 4200);
    run.expectOnGrid(0, "at the session's tempo");
}

// Switched on mid-run in a session others play: the run goes on from the
// next bar, on the session's grid, and the session is not restarted.
TEST(Session, JoiningARunUnderWayGoesOnFromTheNextBar)
{
    ScriptedSession session;
    session.others = true;
    session.play(true, 0);
    SessionRun run(session);
    run.engine.setLink(false);
    run.engine.start();
    run.until(1);
    const size_t before = run.steps.size();
    ASSERT_GT(before, 0u);
    run.engine.setLink(true);
    const double joined = session.beatAt(static_cast<double>(run.now));
    run.until(5);
    EXPECT_TRUE(run.engine.isRunning());
    EXPECT_NEAR(run.beatOf(before), std::ceil(joined / 4) * 4, 1e-4);
    run.expectOnGrid(before, "joined mid-run");
}
