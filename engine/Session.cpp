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
    SessionTimeline timeline = session.read(now);
    // What this side sent is in the session at once: a start from the
    // buttons lands its first step in this very pass.
    const bool sentTempo = agreeTempo(session, timeline, now);
    if (agreePlaying(session, timeline, now) || sentTempo)
        timeline = session.read(now);
    transport_.followSession(timeline, now, song_.settings());
}

// Joining offers the session this side's tempo, which a session that others
// already keep replaces with theirs. A run under way starts the session's
// playing; a stopped side leaves it as it is, so that joining never stops
// the others.
void Engine::joinSession(SessionClock& session, uint64_t now)
{
    agreed_.joined = true;
    agreed_.bpm = bpm();
    agreed_.running = agreed_.playing = isRunning();
    session.setTempo(bpm() / 10.0, now);
    if (isRunning())
        session.setPlaying(true, now);
}

// The side that changed since the last agreement wins: a change made here
// (the menu, the taps) goes out, else the session's tempo comes in. The
// song keeps tenths of a beat; the steps keep to the session's own tempo.
bool Engine::agreeTempo(SessionClock& session, const SessionTimeline& timeline, uint64_t now)
{
    if (bpm() != agreed_.bpm) {
        session.setTempo(bpm() / 10.0, now);
        agreed_.bpm = bpm();
        return true;
    }
    const auto theirs = static_cast<int32_t>(std::lround(timeline.bpm * 10));
    if (timeline.framesPerBeat > 0 && theirs != agreed_.bpm) {
        setBpm(theirs);
        agreed_.bpm = bpm();
    }
    return false;
}

// A start or a stop here (the buttons, a stop at the loop's end) goes out;
// else one in the session comes here.
bool Engine::agreePlaying(SessionClock& session, const SessionTimeline& timeline, uint64_t now)
{
    if (isRunning() != agreed_.running) {
        session.setPlaying(isRunning(), now);
        agreed_.running = agreed_.playing = isRunning();
        return true;
    }
    if (timeline.playing == agreed_.playing)
        return false;
    if (timeline.playing && !isRunning())
        start();
    else if (!timeline.playing && isRunning())
        stop();
    agreed_.playing = timeline.playing;
    agreed_.running = isRunning();
    return false;
}
