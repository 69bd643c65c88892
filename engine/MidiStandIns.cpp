// STAND-INS, NOT PART OF THE PRODUCT: the least of the engine's MIDI parts
// (notes, clock out, a follower that only starts and stops), so that the
// MIDI ports can be built and run before the engine's own versions are
// merged. Deleted then.
#include <algorithm>

#include "engine/ClockFollower.h"
#include "engine/Engine.h"
#include "engine/MidiClock.h"
#include "engine/MidiNotes.h"

MidiNotes::MidiNotes(MidiSink& out) : out_(out) {}

void MidiNotes::follow(const Engine& engine)
{
    const SampleClock::Pace pace = engine.pace();
    noteFrames_ = pace.frames / pace.per / 2;
}

void MidiNotes::play(NoteBatch notes)
{
    for (const NoteEvent& note : notes) {
        if (note.gain <= 0)
            continue;
        // Sound 1 becomes key 36, sound 2 key 37, all on MIDI channel 10; the gain only decides
        // whether a note is sent, as the velocity stays 100.
        const auto key = static_cast<uint8_t>(35 + note.sound);
        out_.send(MidiEvent{note.frame, {0x99, key, 100}, 3});
        out_.send(MidiEvent{note.frame + noteFrames_, {0x89, key, 0}, 3});
    }
}

namespace {
bool clockRunning = false;
uint64_t clockStart = 0;
uint64_t pulses = 0;
int lastStart = -1;
int startCount = 0;
int stopCount = 0;
}  // namespace

void MidiClock::run(const Engine& engine, uint64_t horizon, MidiSink& out)
{
    // The sample clock must run too, since its last frame stamps the start; until then a later
    // call tries again.
    if (engine.isRunning() && engine.sampleClock().running && !clockRunning) {
        clockRunning = true;
        clockStart = engine.sampleClock().last();
        pulses = 0;
        out.send(MidiEvent{clockStart, {0xF2, 0, 0}, 3});
        out.send(MidiEvent{clockStart, {0xFA, 0, 0}, 1});
    }
    // Clearing the flag sends Stop once and ends the pulses.
    if (!engine.isRunning() && clockRunning) {
        clockRunning = false;
        out.send(MidiEvent{horizon, {0xFC, 0, 0}, 1});
    }
    if (!clockRunning)
        return;
    const SampleClock::Pace pace = engine.pace();
    // At least 1: with 0 every pulse would land on clockStart and the loop below would never end.
    const auto steps = static_cast<uint64_t>(std::max(engine.stepsPerBeat(), 1));
    for (;;) {
        // Counted from the start, so rounding never adds up: at 5000 frames a step and 4 steps a
        // beat, pulse 3 comes 2500 frames in.
        const uint64_t frame = clockStart + pulses * pace.frames * steps / (24 * pace.per);
        // The pulse past the horizon stays uncounted, so the next call resumes with it.
        if (frame > horizon)
            break;
        out.send(MidiEvent{frame, {0xF8, 0, 0}, 1});
        ++pulses;
    }
}

void ClockFollower::receive(const MidiEvent& event)
{
    if (event.bytes[0] == 0xFA)
        ++startCount;
    if (event.bytes[0] == 0xFC)
        ++stopCount;
}

bool ClockFollower::following(uint64_t) const
{
    return startCount > 0;
}

void Engine::follow(ClockFollower&, uint64_t)
{
    // lastStart holds the count already acted on, so one Start message cannot restart an engine
    // stopped since.
    if (startCount > 0 && lastStart != startCount && !isRunning()) {
        lastStart = startCount;
        start();
    }
    if (stopCount > 0 && isRunning()) {
        stopCount = 0;
        stop();
    }
}
