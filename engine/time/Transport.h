#pragma once

#include <cstdint>

#include "engine/song/SongSettings.h"
#include "engine/time/ClockFollower.h"
#include "engine/time/SampleClock.h"
#include "engine/time/SessionClock.h"

enum class TransportState { Stopped, Running };

// The transport: whether a run goes on, the generation it stands on, the
// sample clock its steps keep to, the runs counted, a step shown while
// stopped waiting to sound, and the following of an incoming clock. It
// holds no song: the settings it keeps time by come with each call that
// needs them, and what a step changes on the grid is the caller's.
class Transport {
public:
    // The transport of a stream of rate frames a second.
    explicit Transport(uint32_t rate) : rate_(rate) {}

    // Frames a second of the stream its clock counts.
    uint32_t rate() const { return rate_; }
    bool running() const { return state_ == TransportState::Running; }
    TransportState state() const { return state_; }
    // Sets the state alone, without a start's or a stop's resets: for
    // building a state before it is played (a test, a benchmark).
    void setState(TransportState state) { state_ = state; }
    // A new run from its first step; the clock's next take is the run's first.
    void start();
    void stop();

    uint32_t generation() const { return generation_; }
    void setGeneration(uint32_t n) { generation_ = n; }
    // One tick of the generation count. Returns true when it reached the
    // loop's end and went back to 0, where the pattern comes back.
    bool advance(const SongSettings& settings);

    // Whether a run plays the pattern on the grid as its first step (true)
    // or goes on to its first generation at once, the older order (false).
    bool patternFirst() const { return patternFirst_; }
    void setPatternFirst(bool first) { patternFirst_ = first; }
    // A step shown while stopped that the next step sounds.
    bool stepPending() const { return stepPending_; }
    void setStepPending(bool pending) { stepPending_ = pending; }

    // The step in the loop that `generation` stands on, from 0 (or counted
    // from the start when the loop is off).
    uint32_t stepIndexOf(uint32_t generation, const SongSettings& settings) const;
    // How long a generation lasts on the song's clock, or on the incoming
    // one while following it.
    SampleClock::Pace pace(const SongSettings& settings) const;
    // The frame at which the next generation is due, its swing included;
    // meaningful while sampleClock().running.
    uint64_t nextDue(const SongSettings& settings) const;

    // What take found due.
    enum class Step { None, First, Next };
    // While running, the step due at or before `horizon`, the clock moved
    // onto it (sampleClock().last() is its frame): the run's first comes at
    // once, at `horizon`, unless a run an incoming Start began still waits
    // for the clock's pulses; a song whose tempo is below 1 steps at every
    // call.
    Step take(uint64_t horizon, const SongSettings& settings);
    // Stopped, the clock rests until the next run.
    void rest() { clock_.stop(); }
    const SampleClock& sampleClock() const { return clock_; }
    // Runs counted from the start of the program, and the frame at which
    // the last one's first step sounds: what a clock sent out follows.
    uint32_t runCount() const { return runCount_; }
    uint64_t runStartFrame() const { return runStartFrame_; }

    // The transport message of an incoming clock that came by frame `now`,
    // which the caller carries out (a Start as the start button does).
    ClockFollower::Transport takeIncoming(ClockFollower& follower, uint64_t now);
    // A run an incoming Start or Continue began at frame `now`: its first
    // step lands on the first pulse after it, numbered pulse, where the
    // song stands position pulses in. Returns the steps the position puts
    // behind, whose generations the caller computes without sounding them.
    uint64_t anchorStart(int64_t pulse, int64_t position, uint64_t now, const SongSettings& settings);
    // Whether the run began with an incoming Start: it keeps to that clock,
    // and sends none of its own, to its end.
    bool clockStarted() const { return clockStarted_; }
    // Once a pass of the frame loop, after takeIncoming: while the clock
    // runs each step is due at the frame of the pulse it lands on, one step
    // every 24 / stepsPerBeat pulses (the second of a pair later by the
    // swing's share). Two seconds without a pulse and the song's own tempo
    // takes over.
    void follow(const ClockFollower& follower, uint64_t now, const SongSettings& settings);
    bool followsClock() const { return following_; }
    // The incoming tempo in tenths of a beat a minute while following, else 0.
    int32_t followedBpm() const { return followedBpm_; }

    // Once a pass of the frame loop at frame `now`, while a session's beat
    // clock is followed (Session.cpp): each step is due at the frame of its
    // place on the session's grid, stepsPerBeat steps a beat. A run's first
    // step lands on the first beat of a bar at or after the session started
    // playing, or after now when it joins a session under way; until the
    // session plays, a run waits.
    void followSession(const SessionTimeline& timeline, uint64_t now, const SongSettings& settings);
    // The song's own tempo goes on from the last step played.
    void leaveSession();
    bool inSession() const { return inSession_; }
    // A run that waits for the session to play, or for its first bar's place.
    bool waitsForSession() const { return inSession_ && followBase_ == unanchored; }

private:
    // The session's bar a run's first step lands on, in pulses.
    int64_t sessionBar(const SessionTimeline& timeline, uint64_t now, const SongSettings& settings) const;

    // Hundredths of a step the generation after the one on the grid is held back.
    uint32_t nextLate(const SongSettings& settings) const;
    // The frame of the pulse the next step lands on while following, as
    // the pulses' line puts it; before there is a line, the frame of the
    // last pulse once it has come, else never (UINT64_MAX).
    uint64_t followedDue(const SongSettings& settings) const;
    // Whether the steps keep to the incoming pulses: a tempo came, or a run
    // its Start began waits for the pulses.
    bool onPulses() const;

    uint32_t rate_;
    TransportState state_ = TransportState::Stopped;
    uint32_t generation_ = 0;
    bool patternFirst_ = false;
    bool stepPending_ = false;
    SampleClock clock_;
    uint32_t runCount_ = 0;
    uint64_t runStartFrame_ = 0;
    // Following an incoming clock: its pulses' line, the pulse the run's
    // first step landed on and the steps played since.
    bool following_ = false;
    PulseLine pulseLine_;
    int64_t heardPulse_ = -1;  // the last pulse received and its frame
    uint64_t heardFrame_ = 0;
    int32_t followedBpm_ = 0;
    static constexpr int64_t unanchored = INT64_MIN;  // the next follow() picks the pulse
    int64_t followBase_ = unanchored;
    uint64_t followSteps_ = 0;
    uint64_t followNow_ = 0;
    // A run an incoming Start began waits for the clock's pulses, for as
    // long as a lost clock is waited for, so that its first step is theirs.
    bool clockStarted_ = false;
    uint64_t clockStartedAt_ = 0;
    // Following a session: its beats are counted as pulses, 24 a beat, on
    // the same line and grid as an incoming clock's.
    bool inSession_ = false;
};
