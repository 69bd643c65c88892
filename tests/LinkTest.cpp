// The program's Link session against a second peer (link-peer, on the same
// header), in a network namespace with only loopback that
// tests/link-namespace.sh makes: the tempo followed both ways, the steps on
// the peer's beats within a millisecond, start and stop both ways. The
// engine runs a live loop on a stream of 48000 frames a second whose
// position moves in buffers of 256 frames as Link's clock goes, so that a
// step's frame is a moment on the clock both peers read.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EngineReplay.h"
#include "NoteRecorder.h"
#include "engine/Engine.h"
#include "link/LinkSession.h"

extern char** environ;

namespace {

// link-peer, asked one line at a time.
class Peer {
public:
    Peer()
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(LINK_PEER), nullptr};
        if (posix_spawn(&pid_, LINK_PEER, &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Peer()
    {
        if (to_ != nullptr)
            std::fclose(to_);  // the peer leaves at the end of its input
        if (from_ != nullptr)
            std::fclose(from_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool started() const { return pid_ > 0 && to_ != nullptr && from_ != nullptr; }
    std::string ask(const std::string& command)
    {
        std::fprintf(to_, "%s\n", command.c_str());
        std::fflush(to_);
        char line[256] = "";
        if (std::fgets(line, sizeof line, from_) == nullptr)
            return "";
        std::string answer(line);
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    double tempo() { return std::stod(ask("state")); }
    bool playing() { return ask("state").back() == '1'; }
    double beatAt(int64_t micros) { return std::stod(ask("beat " + std::to_string(micros))); }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

constexpr uint32_t rate = 48000;
constexpr uint64_t buffer = 256;

// The live loop on the session, as the screen runs it: a pass about every
// millisecond, the steps queued two buffers ahead.
class LinkLoop : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("GLIDERBEAT_LINK_NAMESPACE") == nullptr)
            GTEST_SKIP() << "runs in a network namespace of its own (tests/link-namespace.sh)";
        ASSERT_TRUE(peer.started());
        engine.setLink(true);
        ASSERT_TRUE(until(10, [this] { return session.peers() == 1 && peer.ask("peers") == "1"; }))
            << "the peers did not meet";
    }

    // The frame the stream stands at: whole buffers since it began.
    uint64_t position() const
    {
        const auto frames = static_cast<uint64_t>((session.micros() - begin) * int64_t{rate} / 1000000);
        return frames / buffer * buffer;
    }
    // When frame is heard, on Link's clock.
    int64_t heardAt(uint64_t frame) const
    {
        return begin + static_cast<int64_t>(std::llround(static_cast<double>(frame) * 1e6 / rate));
    }

    void pass()
    {
        const uint64_t now = position();
        session.observe(now, 0);
        engine.followSession(session, now);
        while (engine.stepTo(now + 2 * buffer, notes))
            steps.push_back(engine.transport().sampleClock().last());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs the loop until done says so (true) or seconds went by (false).
    bool until(double seconds, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            pass();
            if (done())
                return true;
        }
        return false;
    }
    void runFor(double seconds)
    {
        until(seconds, [] { return false; });
    }

    // The furthest, in milliseconds, that the steps from the k-th on lie
    // from the peer's step grid; the first of them must open a bar.
    double worstPhaseError(size_t from)
    {
        const double perBeat = engine.stepsPerBeat();
        const double msPerBeat = 60000 / peer.tempo();
        double worst = 0;
        for (size_t k = from; k < steps.size(); ++k) {
            const double beat = peer.beatAt(heardAt(steps[k]));
            const double grid = k == from ? 4 : 1 / perBeat;
            const double off = std::fabs(beat - std::round(beat / grid) * grid);
            worst = std::max(worst, off * msPerBeat);
        }
        return worst;
    }

    LinkSession session{rate};
    int64_t begin = session.micros();
    Engine engine{testStart(rate), shippedPalette()};
    Peer peer;
    NoteRecorder notes;
    std::vector<uint64_t> steps;
};

}  // namespace

TEST_F(LinkLoop, TempoIsFollowedBothWays)
{
    ASSERT_EQ(peer.ask("tempo 133.5"), "ok");
    EXPECT_TRUE(until(5, [this] { return engine.bpm() == 1335; })) << "the peer's tempo here: " << engine.bpm();
    engine.setBpm(1042);  // as the menu does
    EXPECT_TRUE(until(5, [this] { return std::fabs(peer.tempo() - 104.2) < 1e-6; }))
        << "this tempo at the peer: " << peer.tempo();
}

// A run the peer starts, then one started here: each opens on a bar and
// every step lands on the peer's grid within a millisecond.
TEST_F(LinkLoop, StepsLandOnThePeersBeatsWithinAMillisecond)
{
    ASSERT_EQ(peer.ask("tempo 127"), "ok");
    runFor(1);
    double worst = 0;
    for (const bool fromPeer : {true, false}) {
        SCOPED_TRACE(fromPeer ? "started by the peer" : "started here");
        steps.clear();
        if (fromPeer)
            ASSERT_EQ(peer.ask("play 1"), "ok");
        else
            engine.start();
        runFor(4);
        ASSERT_GT(steps.size(), 16u);
        const double error = worstPhaseError(0);
        worst = std::max(worst, error);
        EXPECT_LT(error, 1.0);
        if (fromPeer)
            ASSERT_EQ(peer.ask("play 0"), "ok");
        else
            engine.stop();
        ASSERT_TRUE(until(5, [this] { return !engine.isRunning() && !peer.playing(); }));
    }
    std::printf("worst beat-phase error: %.3f ms\n", worst);
    RecordProperty("worst_phase_error_us", static_cast<int>(std::lround(worst * 1000)));
}

TEST_F(LinkLoop, StartAndStopGoBothWays)
{
    ASSERT_EQ(peer.ask("play 1"), "ok");
    EXPECT_TRUE(until(5, [this] { return engine.isRunning(); })) << "started by the peer";
    ASSERT_EQ(peer.ask("play 0"), "ok");
    EXPECT_TRUE(until(5, [this] { return !engine.isRunning(); })) << "stopped by the peer";
    engine.start();
    EXPECT_TRUE(until(5, [this] { return peer.playing(); })) << "started here";
    engine.stop();
    EXPECT_TRUE(until(5, [this] { return !peer.playing(); })) << "stopped here";
}
