/*
 * Keeps messages as they were sent, stamped with stream frames, and works out ticks only when
 * asked for them. send just appends, so the origin and the end may still be set after the last
 * message, as long as that is before endTick, bytes or save is called. bytes sorts a copy, writes
 * each message with its distance in ticks from the one before, and save hands the result to
 * AtomicFile.
 */
#include "midi/MidiFile.h"

#include <algorithm>
#include <cstdio>

#include "support/AtomicFile.h"

namespace {

void putBig(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    // Most significant byte first: 96 in two bytes is 00 60. Bits above the given width are
    // dropped.
    for (int k = bytes - 1; k >= 0; --k)
        out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// A delta time: seven bits a byte, the high bit set on all but the last.
void putVariable(std::vector<uint8_t>& out, uint64_t value)
{
    uint8_t bytes[10];
    int count = 0;
    // Runs at least once, so that 0 still gives one byte. Groups come out lowest first and are
    // written backwards: 200 splits into 48 and 01 hex and is written 81 48.
    do {
        bytes[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 10);
    while (count > 1)
        out.push_back(static_cast<uint8_t>(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

}  // namespace

// The tempo event has three bytes for the tempo, and a tempo of 0 would make tickOf divide by
// zero.
MidiFile::MidiFile(uint64_t origin, uint32_t microsecondsPerBeat, uint32_t rate)
    : origin_(origin), microsecondsPerBeat_(std::clamp<uint32_t>(microsecondsPerBeat, 1, 0xFFFFFF)), rate_(rate)
{
}

uint32_t MidiFile::beatMicroseconds(SampleClock::Pace step, int32_t steps, uint32_t rate)
{
    // steps * frames / per frames at rate a second.
    __extension__ typedef unsigned __int128 Wide;
    const Wide over = Wide{step.per} * rate;
    const Wide beat = Wide{step.frames} * static_cast<uint64_t>(std::max(steps, 1));
    // Adding half the divisor rounds to the nearest. Four steps of 6000 frames at 48000 a second
    // give 500000; step.per and rate must not be 0.
    const Wide micros = (beat * 1000000 * 2 + over) / (over * 2);
    return static_cast<uint32_t>(std::min<Wide>(micros, 0xFFFFFF));
}

void MidiFile::send(const MidiEvent& event)
{
    events_.push_back(event);
}

uint64_t MidiFile::tickOf(uint64_t frame) const
{
    // frame / rate_ seconds at microsecondsPerBeat_ a beat, in 128 bits.
    __extension__ typedef unsigned __int128 Wide;
    // A plain subtraction would wrap round to a huge tick for a frame before the origin.
    const uint64_t since = frame > origin_ ? frame - origin_ : 0;
    const Wide over = Wide{rate_} * microsecondsPerBeat_;
    return static_cast<uint64_t>((Wide{since} * ticksPerBeat * 1000000 * 2 + over) / (over * 2));
}

uint64_t MidiFile::endTick() const
{
    uint64_t last = 0;
    for (const MidiEvent& event : events_)
        last = std::max(last, tickOf(event.frame));
    // Rounds up, leaving a message on a bar line where it is: 384 stays 384, 385 becomes 768.
    const uint64_t afterLast = (last + ticksPerBar - 1) / ticksPerBar * ticksPerBar;
    // A tempo rounded to whole microseconds puts the end a tick or so off
    // its bar line.
    const uint64_t nearest = (tickOf(end_) + ticksPerBar / 2) / ticksPerBar * ticksPerBar;
    // The larger of the two never lies before the last message, so the closing delta in bytes
    // cannot go below zero.
    return std::max(afterLast, nearest);
}

std::vector<uint8_t> MidiFile::bytes() const
{
    std::vector<MidiEvent> events = events_;
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
    std::vector<uint8_t> track;
    // The tempo at tick 0.
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    putBig(track, microsecondsPerBeat_, 3);
    // 4/4: 24 clocks a beat, eight 32nds in a quarter note.
    track.insert(track.end(), {0x00, 0xFF, 0x58, 0x04, beatsPerBar, 0x02, 24, 8});
    uint64_t tick = 0;
    for (const MidiEvent& event : events) {
        // A skipped message leaves tick alone, so the next delta still counts from the last one
        // written.
        if (event.size == 0 || event.size > 3)
            continue;
        const uint64_t at = tickOf(event.frame);
        // The difference of two rounded absolute ticks, so rounding errors do not add up along the
        // track.
        putVariable(track, at - tick);
        tick = at;
        track.insert(track.end(), event.bytes.begin(), event.bytes.begin() + event.size);
    }
    putVariable(track, endTick() - tick);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    putBig(file, ticksPerBeat, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The length goes before the data, which is why the track is built apart first.
    putBig(file, track.size(), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

Status MidiFile::save(const std::string& path, const std::function<Status()>& beforeReplace) const
{
    const std::vector<uint8_t> content = bytes();
    const auto fill = [&content](std::FILE* file) {
        return std::fwrite(content.data(), 1, content.size(), file) == content.size();
    };
    return AtomicFile::write(path, fill, beforeReplace);
}
