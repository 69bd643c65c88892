/*
 * Turns the engine's frame numbers into times on Link's clock and back, so that a shared session
 * can be read and changed in frames. observe() feeds the mapping that read(), setTempo() and
 * setPlaying() convert with, so it has to be kept up to date for their times to hold. Until
 * enable(true) makes the session, reads give a default timeline and changes do nothing.
 */
#include "link/LinkSession.h"

#include <ableton/Link.hpp>

#include <optional>

#include "midi/StreamTime.h"

// Link and its threads come with the first join: a program that never
// joins runs none.
struct LinkSession::Link {
    explicit Link(uint32_t rate) : time(rate), rate(rate) {}

    std::chrono::microseconds heardAt(uint64_t frame) const { return std::chrono::microseconds(time.heardAt(frame)); }

    // Stands outside the optional session, so observe() can read the time before any join.
    ableton::Link::Clock clock;
    std::optional<ableton::Link> session;
    StreamTime time;
    uint32_t rate;
};

LinkSession::LinkSession(uint32_t rate) : link_(std::make_unique<Link>(rate)) {}

// Defined here, where Link is complete, because unique_ptr needs the whole type to delete it.
LinkSession::~LinkSession() = default;

void LinkSession::enable(bool on)
{
    if (!link_->session) {
        if (!on)
            return;
        link_->session.emplace(120.0);
        link_->session->enableStartStopSync(true);
    }
    // Leaving only disables the session object; it is kept for the next join.
    link_->session->enable(on);
}

void LinkSession::observe(uint64_t position, uint32_t latency)
{
    link_->time.setLatency(latency);
    link_->time.observe(position, micros());
}

SessionTimeline LinkSession::read(uint64_t now)
{
    if (!link_->session)
        return SessionTimeline{};
    const auto state = link_->session->captureAppSessionState();
    SessionTimeline timeline;
    timeline.bpm = state.tempo();
    // At 48000 frames a second and 120 bpm a beat lasts 60 * 48000 / 120 = 24000 frames.
    timeline.framesPerBeat = timeline.bpm > 0 ? 60.0 * link_->rate / timeline.bpm : 0;
    timeline.frame = static_cast<double>(now);
    timeline.beat = state.beatAtTime(link_->heardAt(now), quantum);
    timeline.quantum = quantum;
    timeline.playing = state.isPlaying();
    timeline.changedFrame = static_cast<double>(link_->time.frameAt(state.timeForIsPlaying().count()));
    return timeline;
}

void LinkSession::setTempo(double bpm, uint64_t now)
{
    if (!link_->session)
        return;
    // The captured state is a copy: peers see the new tempo only once it is committed.
    auto state = link_->session->captureAppSessionState();
    state.setTempo(bpm, link_->heardAt(now));
    link_->session->commitAppSessionState(state);
}

// A start asks for a bar's first beat at once; Link moves it to the next
// bar when others already keep the phase.
void LinkSession::setPlaying(bool playing, uint64_t now)
{
    if (!link_->session)
        return;
    auto state = link_->session->captureAppSessionState();
    if (playing)
        state.setIsPlayingAndRequestBeatAtTime(true, link_->heardAt(now), 0, quantum);
    else
        state.setIsPlaying(false, link_->heardAt(now));
    link_->session->commitAppSessionState(state);
}

size_t LinkSession::peers() const
{
    return link_->session ? link_->session->numPeers() : 0;
}

int64_t LinkSession::micros() const
{
    return link_->clock.micros().count();
}
