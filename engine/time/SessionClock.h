#pragma once

#include <cstdint>

// A session's shared beat clock as read at one frame of the stream: the
// beat heard at that frame, the frames a beat lasts there, and whether the
// session plays. Beats count the session's bars of `quantum` beats: a
// multiple of quantum is the first beat of a bar for every peer.
struct SessionTimeline {
    double beat = 0;
    double frame = 0;
    double framesPerBeat = 0;  // 0: no tempo to follow
    double bpm = 0;
    double quantum = 4;
    bool playing = false;
    // The frame heard when the session last started or stopped playing.
    double changedFrame = 0;

    double beatAt(double at) const { return beat + (at - frame) / framesPerBeat; }
    double frameOf(double at) const { return frame + (at - beat) * framesPerBeat; }
};

// A beat clock shared with other programs, mapped onto frames of the audio
// stream. The engine reads it and changes it from the frame loop only;
// whatever network or threads keep it shared stay behind this.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    // Joins the session (true) or leaves it.
    virtual void enable(bool on) = 0;
    // Once a pass of the frame loop, before the reads: the stream stood at
    // position, whose frames are heard latency frames later.
    virtual void observe(uint64_t position, uint32_t latency) = 0;
    // The session as heard at frame now.
    virtual SessionTimeline read(uint64_t now) = 0;
    // Changes the session's tempo, in beats a minute, from frame now on.
    virtual void setTempo(double bpm, uint64_t now) = 0;
    // Starts or stops the session's playing at frame now; a start puts the
    // first beat of a bar there, or at the next one when others play.
    virtual void setPlaying(bool playing, uint64_t now) = 0;
};
