#include "sequencer/Sequencer.h"

#include <algorithm>
#include <optional>

#include "audio/SoundBank.h"
#include "display/Display.h"
#include "engine/mix/AudioFormat.h"
#include "engine/mix/NoteFanOut.h"

namespace {

// How many frames ahead of the mixer a generation's sounds are queued
// (StreamOutput::noteLead). Without a stream nothing is mixed ahead, and a
// generation comes when its time has passed. The voices' own look-ahead
// comes on top, so that they still get the notes in time.
uint64_t streamLead(const StreamOutput& output)
{
    return output.active() ? StreamOutput::noteLead + output.lookahead() : 0;
}

// MIDI messages leave at the moment their sound is heard, so they must be
// handed over before it: at least the stream's two buffers ahead, with or
// without a stream.
constexpr uint64_t midiLead = 2 * AudioFormat::bufferFrames;

}  // namespace

uint64_t Sequencer::clockLead() const
{
    const uint64_t lead = streamLead(output);
    return midi != nullptr && midi->sending() ? std::max(lead, midiLead) : lead;
}

void Sequencer::attachMidi(MidiPorts& ports)
{
    midi = &ports;
    midiNotes = std::make_unique<MidiNotes>(ports);
}

void Sequencer::followMidi(uint64_t now)
{
    MidiEvent event;
    while (midi->take(event))
        clockFollower.receive(event);
    engine.follow(clockFollower, now);
}

// A song that waited for the loop's end brings its sounds with its first
// step: the stream is offered their samples before the notes that use them.
class Sequencer::TableFirst : public NoteSink {
public:
    TableFirst(Sequencer& sequencer, NoteSink& next) : sequencer(sequencer), next(next) {}
    void play(NoteBatch notes) override
    {
        sequencer.refreshSounds();
        next.play(notes);
    }

private:
    Sequencer& sequencer;
    NoteSink& next;
};

int Sequencer::step()
{
    output.setVolume(volume);
    refreshSounds();
    // A frame that comes late catches up on every generation due, each
    // stamped with its own frame; the stream skips the notes whose frame
    // has passed, so that missed steps never sound together.
    const uint64_t now = output.position();
    if (midi != nullptr) {
        // With a sound device a frame is heard about a buffer after the
        // mixer took it.
        midi->observe(now, output.active() ? AudioFormat::bufferFrames : 0);
        if (midi->receiving())
            followMidi(now);
    }
    const bool sending = midi != nullptr && midi->sending();
    NoteSink* sink = &output;
    std::optional<NoteFanOut> both;
    if (sending) {
        midiNotes->follow(engine);
        sink = &both.emplace(output, *midiNotes);
    }
    // Stopped, nothing is due, unless a step shown waits to sound, as soon
    // as an audition would.
    const bool sounding = engine.isRunning() || engine.transport().stepPending();
    const uint64_t horizon = sounding ? now + clockLead() : 0;
    int advanced = 0;
    TableFirst tableFirst(*this, *sink);
    while (engine.stepTo(horizon, tableFirst)) {
        advanced = 1;
        if (engine.settings().tempoPerFrame())
            break;
    }
    if (sending) {
        midiClock.run(engine, now + clockLead(), *midi);
        midi->flush();
    }
    return advanced;
}

uint32_t Sequencer::untilDue(uint32_t longest)
{
    // Below tempo 1 a generation comes with every frame, whenever that is.
    if (!engine.isRunning() || engine.settings().tempoPerFrame())
        return longest;
    if (!engine.transport().sampleClock().running)
        return 0;
    const int64_t frames = static_cast<int64_t>(engine.nextDue()) -
                           static_cast<int64_t>(clockLead() + output.position());
    const int64_t milliseconds = (frames * 1000 + SampleClock::rate - 1) / SampleClock::rate;
    return static_cast<uint32_t>(std::clamp<int64_t>(milliseconds, 0, longest));
}

void Sequencer::audition(SoundNumber number)
{
    refreshSounds();
    engine.audition(number, output.position() + clockLead(), output);
}

void Sequencer::refreshSounds()
{
    if (soundTableSeen == engine.soundTableChanges() && !soundPictures.empty())
        return;
    soundTableSeen = engine.soundTableChanges();
    soundPictures.assign(1, nullptr);
    for (const SoundCell& sound : engine.soundTable())
        soundPictures.push_back(display.colorImage(sound.color));
    output.setSamples(soundBank.framesByNumber(engine.soundTable()));
}
