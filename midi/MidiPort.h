#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/time/MidiEvent.h"
#include "support/Result.h"

// One MIDI system's ports, as the frame loop uses them: its clock, messages
// sent to leave at a moment of that clock, and messages that came in with
// the moment they arrived. The frames of a MidiEvent mean nothing here;
// midi/MidiPorts turns them into moments. The clock ticks in microseconds,
// or in frames of the system's own (JACK's) at the rate framesPerSecond
// gives.
class MidiPort {
public:
    virtual ~MidiPort() = default;
    // The system's clock.
    virtual int64_t now() = 0;
    // 0 for a clock in microseconds.
    virtual double framesPerSecond() const { return 0; }
    // Queues a message to leave at the clock's ticks; never blocks.
    virtual void sendAt(int64_t ticks, const MidiEvent& event) = 0;
    // Takes back the note-ons and clock messages queued to leave at or
    // after ticks that have not left yet; their note-offs still leave.
    virtual void withdraw(int64_t ticks) { (void)ticks; }
    // Hands queued messages on to the system, once a frame.
    virtual void flush() {}
    // The next message that came in, and when; false when none is waiting.
    virtual bool take(int64_t& ticks, MidiEvent& event) = 0;
    // Connects the port named to those of ours that fit its direction;
    // fails for a port of our own, which would feed us our own messages.
    virtual Status connect(const std::string& name) = 0;
    // The name the system gave our client, when it may differ from the one
    // asked for (a second copy on one JACK server); empty otherwise.
    virtual std::string clientName() const { return {}; }

    // What became of the system since the last frame.
    enum class Link { Steady, Lost, Back };
    // Once a frame: notices a system that went away, and brings it back
    // with its ports and connections when it can. While it is gone the
    // clock stands still and messages sent are dropped.
    virtual Link tend() { return Link::Steady; }
    // Hands the messages queued on to the system, waiting no longer than
    // within, and closes the ports.
    virtual void close(std::chrono::milliseconds within) { (void)within; }

    // Whether the audio stream is mixed on this system's clock (JACK's
    // thread mixing it), so that stream frames map onto the clock exactly.
    virtual bool mixesStream() const { return false; }
    // While it is, once mixing has begun: the clock's ticks at the stream's
    // frame 0, in the clock's low 32 bits. False otherwise.
    virtual bool streamOffset(int64_t& ticks) const
    {
        (void)ticks;
        return false;
    }
};
