#include "engine/midi/MidiClock.h"

#include <algorithm>

#include "engine/Engine.h"

namespace {

void sendByte(MidiSink& out, uint64_t frame, uint8_t byte)
{
    out.send(MidiEvent{frame, {byte, 0, 0}, 1});
}

}  // namespace

SampleClock::Pace MidiClock::pulsePace(SampleClock::Pace step, int32_t steps)
{
    return SampleClock::Pace{step.frames * static_cast<uint64_t>(std::max(steps, 1)),
                             step.per * ClockFollower::pulsesPerBeat};
}

void MidiClock::begin(uint64_t frame, MidiSink& out)
{
    out.send(MidiEvent{frame, {0xF2, 0, 0}, 3});
    sendByte(out, frame, 0xFA);
    sendByte(out, frame, 0xF8);
    pulses_.start(frame);
    running_ = true;
}

void MidiClock::run(const Engine& engine, uint64_t horizon, MidiSink& out, uint64_t missedBefore)
{
    // An old song's tempo below 1 steps with every pass of the loop: no
    // tempo a clock could give.
    const Transport& transport = engine.transport();
    const bool playing = engine.isRunning() && transport.sampleClock().running && !transport.followsClock() &&
                         !transport.clockStarted() && !engine.settings().tempoPerFrame();
    const bool newRun = engine.transport().runCount() != run_;
    if (running_ && (!playing || newRun)) {
        // A stop and a start between two calls: the Stop before the Start.
        sendByte(out, playing ? std::min(horizon, engine.transport().runStartFrame()) : horizon, 0xFC);
        running_ = false;
    }
    // A run that went on under an incoming clock stays quiet to its end.
    if (!playing || (!running_ && !newRun))
        return;
    if (!running_) {
        run_ = engine.transport().runCount();
        begin(engine.transport().runStartFrame(), out);
    }
    // The pulses follow the steps' pace, without their swing; a tempo
    // change holds from the pulse after it.
    const SampleClock::Pace pace = pulsePace(engine.pace(), engine.stepsPerBeat());
    while (pulses_.next(pace) <= horizon) {
        pulses_.advance(pace);
        if (pulses_.last() >= missedBefore)
            sendByte(out, pulses_.last(), 0xF8);
    }
}
