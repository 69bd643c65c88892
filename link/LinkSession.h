#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/time/SessionClock.h"

// An Ableton Link session as the engine's SessionClock: Link's own threads
// find the peers and keep the shared timeline; the frame loop reads and
// changes it through Link's application-thread calls only, which never
// wait on the network. Frames of the stream are mapped onto Link's clock
// (microseconds, steady) as the MIDI ports map them onto theirs. Bars are
// of four beats, and start and stop are shared with the peers that share
// them.
class LinkSession : public SessionClock {
public:
    // rate: the stream's frames a second. Starts outside any session, and
    // without Link's threads until the first enable(true).
    explicit LinkSession(uint32_t rate);
    ~LinkSession() override;
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    void enable(bool on) override;
    void observe(uint64_t position, uint32_t latency) override;
    SessionTimeline read(uint64_t now) override;
    void setTempo(double bpm, uint64_t now) override;
    void setPlaying(bool playing, uint64_t now) override;

    // The other programs in the session.
    size_t peers() const;
    // What Link's clock reads now, in microseconds.
    int64_t micros() const;

    static constexpr double quantum = 4;

private:
    struct Link;
    std::unique_ptr<Link> link_;
};
