#include <cmath>

#include "engine/Engine.h"

void Engine::followSession(SessionClock& session, uint64_t now)
{
    if (link_ != agreed_.joined) {
        session.enable(link_);
        if (!link_) {
            agreed_ = SessionAgreed{};
            transport_.leaveSession();
            return;
        }
        joinSession(session, now);
    }
    if (!link_)
        return;
    const SessionTimeline timeline = session.read(now);
    agreeTempo(session, timeline, now);
    agreePlaying(session, timeline, now);
    transport_.followSession(timeline, now, song_.settings());
}

// Joining offers the session this side's tempo and playing; a session that
// others already keep goes on with theirs, which then comes here.
void Engine::joinSession(SessionClock& session, uint64_t now)
{
    agreed_.joined = true;
    agreed_.bpm = bpm();
    agreed_.running = agreed_.playing = isRunning();
    session.setTempo(bpm() / 10.0, now);
    session.setPlaying(isRunning(), now);
}

// The side that changed since the last agreement wins: a change made here
// (the menu, the taps) goes out, else the session's tempo comes in. The
// song keeps tenths of a beat; the steps keep to the session's own tempo.
void Engine::agreeTempo(SessionClock& session, const SessionTimeline& timeline, uint64_t now)
{
    if (bpm() != agreed_.bpm) {
        session.setTempo(bpm() / 10.0, now);
        agreed_.bpm = bpm();
        return;
    }
    const auto theirs = static_cast<int32_t>(std::lround(timeline.bpm * 10));
    if (timeline.framesPerBeat > 0 && theirs != agreed_.bpm) {
        setBpm(theirs);
        agreed_.bpm = bpm();
    }
}

// A start or a stop here (the buttons, a stop at the loop's end) goes out;
// else one in the session comes here.
void Engine::agreePlaying(SessionClock& session, const SessionTimeline& timeline, uint64_t now)
{
    if (isRunning() != agreed_.running) {
        session.setPlaying(isRunning(), now);
        agreed_.running = agreed_.playing = isRunning();
        return;
    }
    if (timeline.playing == agreed_.playing)
        return;
    if (timeline.playing && !isRunning())
        start();
    else if (!timeline.playing && isRunning())
        stop();
    agreed_.playing = timeline.playing;
    agreed_.running = isRunning();
}
