#include "sequencer/Sequencer.h"

#include <algorithm>
#include <optional>

#include "audio/SoundBank.h"
#include "display/Display.h"
#include "engine/mix/AudioFormat.h"
#include "engine/mix/NoteFanOut.h"

namespace {

// How many frames ahead of the mixer a generation's sounds are queued
// (StreamOutput::noteLead()). Without a stream nothing is mixed ahead, and a
// generation comes when its time has passed. The voices' own look-ahead
// comes on top, so that they still get the notes in time.
uint64_t streamLead(const StreamOutput& output)
{
    return output.active() ? output.noteLead() + output.lookahead() : 0;
}

// MIDI messages leave at the moment their sound is heard, so they must be
// handed over before it: at least the stream's two buffers ahead, with or
// without a stream.
uint64_t midiLead(uint32_t rate)
{
    return 2 * AudioFormat::bufferFrames(rate);
}

}  // namespace

uint64_t Sequencer::clockLead() const
{
    const uint64_t lead = streamLead(output);
    return midi != nullptr && midi->sending() ? std::max(lead, midiLead(engine.rate())) : lead;
}

// With a lead, a step due before the position could only sound late; with
// none, every step comes when its time has passed, and one more than a
// quarter of a step late is missed.
uint64_t Sequencer::missedBefore(uint64_t now) const
{
    if (clockLead() > 0)
        return now;
    const SampleClock::Pace pace = engine.pace();
    const uint64_t quarter = pace.frames / pace.per / 4;
    return now > quarter ? now - quarter : 0;
}

void Sequencer::attachMidi(MidiPorts& ports, std::function<void(const std::string&)> tell)
{
    midi = &ports;
    midiNotes = std::make_unique<MidiNotes>(ports);
    tellMidi = std::move(tell);
}

void Sequencer::closeMidi()
{
    if (midi == nullptr)
        return;
    // Quitting while playing stops the devices that follow the clock.
    if (midi->sending() && midiClock.running())
        midi->send(MidiEvent{output.position() + clockLead(), {0xFC, 0, 0}, 1});
    midi->flush();
    midi->close();
}

void Sequencer::followMidi(uint64_t now)
{
    MidiEvent event;
    while (midi->take(event))
        clockFollower.receive(event);
    // While a session is joined its clock is the one followed.
    if (session != nullptr && engine.link())
        return;
    const bool wasRunning = engine.isRunning();
    const bool wasFollowing = engine.transport().followsClock();
    engine.follow(clockFollower, now);
    // The tempo shown goes back to the song's when the clock is gone.
    if (engine.transport().followsClock() != wasFollowing)
        pictureStale = true;
    if (engine.isRunning() == wasRunning)
        return;
    pictureStale = true;
    // What the run handed over for after its Stop never leaves.
    if (wasRunning && midi->sending())
        midi->withdraw(clockFollower.stopFrame());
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
    // A frame that comes late skips the generations it missed, playing none
    // of them late, so that missed steps never sound together.
    const uint64_t now = output.position();
    if (midi != nullptr) {
        for (const std::string& line : midi->tend())
            tellMidi(line);
        // With a sound device a frame is heard about a buffer after the
        // mixer took it.
        midi->observe(now, output.active() ? AudioFormat::bufferFrames(engine.rate()) : 0);
        if (midi->receiving())
            followMidi(now);
    }
    if (session != nullptr) {
        session->observe(now, output.active() ? AudioFormat::bufferFrames(engine.rate()) : 0);
        engine.followSession(*session, now);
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
    const uint64_t missed = missedBefore(now);
    engine.skipMissed(missed);
    while (engine.stepTo(horizon, tableFirst)) {
        advanced = 1;
        if (engine.settings().tempoPerFrame())
            break;
    }
    if (sending) {
        midiClock.run(engine, now + clockLead(), *midi, missed);
        midi->flush();
    }
    // Heard from the stream alone, as soon as a generation's notes would sound.
    engine.playAuditions(now + clockLead(), output);
    return advanced;
}

uint32_t Sequencer::untilDue(uint32_t longest)
{
    // Below tempo 1 a generation comes with every frame, whenever that is.
    if (!engine.isRunning() || engine.settings().tempoPerFrame())
        return longest;
    // A run waiting for a session's bar looks again soon; one whose first
    // step has its frame sleeps until then.
    if (engine.transport().waitsForSession())
        return std::min<uint32_t>(longest, 1);
    if (!engine.transport().sampleClock().running && !engine.transport().inSession())
        return 0;
    const int64_t frames = static_cast<int64_t>(engine.nextDue()) -
                           static_cast<int64_t>(clockLead() + output.position());
    const int64_t rate = engine.rate();
    const int64_t milliseconds = (frames * 1000 + rate - 1) / rate;
    return static_cast<uint32_t>(std::clamp<int64_t>(milliseconds, 0, longest));
}

// A sample in a subfolder, or one chosen since the start, is loaded when a
// sound first names it; the file the sound page previews plays under the
// number after the table's.
void Sequencer::refreshSounds()
{
    const std::string preview = engine.previewSample();
    if (soundTableSeen == engine.soundTableChanges() && preview == previewSeen && !soundPictures.empty())
        return;
    soundTableSeen = engine.soundTableChanges();
    const bool newPreview = preview != previewSeen;
    previewSeen = preview;
    soundPictures.assign(1, nullptr);
    for (const SoundCell& sound : engine.soundTable()) {
        soundPictures.push_back(display.colorImage(sound.color));
        soundBank.load(sound.sample);
    }
    std::vector<SampleFrames> frames = soundBank.framesByNumber(engine.soundTable());
    if (!preview.empty()) {
        const Mix_Chunk* chunk = soundBank.load(preview);
        if (chunk == nullptr && newPreview)
            status.say("can't play " + preview);
        frames.push_back(SoundBank::frames(chunk));
    }
    output.setSamples(frames);
}
