#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/time/MidiEvent.h"
#include "engine/time/SampleClock.h"
#include "support/Result.h"

// A Standard MIDI File of format 0, as a DAW reads it: the header, one
// track with the tempo, a 4/4 time signature and the messages sent to it,
// at 96 ticks a quarter note, ending on a bar line. It keeps what it is sent and turns stream frames into ticks at its
// tempo, so that a note lands in the DAW at the time it sounds in the
// stream.
class MidiFile : public MidiSink {
public:
    static constexpr uint16_t ticksPerBeat = 96;
    // Four beats a bar, as the render's --bars counts them.
    static constexpr uint8_t beatsPerBar = 4;
    static constexpr uint32_t ticksPerBar = uint32_t{ticksPerBeat} * beatsPerBar;

    // origin: the stream frame that is tick 0; the tempo in microseconds
    // a beat (at least 1, at most 16,777,215); rate: the stream's frames a
    // second.
    MidiFile(uint64_t origin, uint32_t microsecondsPerBeat, uint32_t rate);

    // The microseconds of a beat of steps steps, each lasting step, to the
    // nearest: the song's own tempo, milliseconds of an older song too, so
    // that its steps fall on whole ticks as nearly as a file can say.
    static uint32_t beatMicroseconds(SampleClock::Pace step, int32_t steps, uint32_t rate);

    // The origin when it is known only once the messages are in.
    void setOrigin(uint64_t origin) { origin_ = origin; }
    // The stream frame the music ends at: the track ends on the bar line
    // nearest it, or on the first one after the last message when that
    // comes later. Unset, the track ends on the bar line after the last
    // message.
    void setEnd(uint64_t frame) { end_ = frame; }
    // The tick the track ends at.
    uint64_t endTick() const;
    // A message before origin is kept at tick 0.
    void send(const MidiEvent& event) override;

    // Microseconds a quarter note lasts, as the tempo event gives it.
    uint32_t microsecondsPerBeat() const { return microsecondsPerBeat_; }
    // The tick of a stream frame, rounded to the nearest.
    uint64_t tickOf(uint64_t frame) const;
    // The whole file: messages in the order of their frames, those of one
    // frame in the order they were sent.
    std::vector<uint8_t> bytes() const;
    // Writes bytes() to path atomically; beforeReplace as AtomicFile's.
    Status save(const std::string& path, const std::function<Status()>& beforeReplace = {}) const;

private:
    uint64_t origin_;
    uint32_t microsecondsPerBeat_;
    uint64_t end_ = 0;
    uint32_t rate_;
    std::vector<MidiEvent> events_;
};
