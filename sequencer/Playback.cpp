#include "sequencer/Sequencer.h"

#include <algorithm>

#include "audio/SoundBank.h"
#include "display/Display.h"

namespace {

// How many frames ahead of the mixer a generation's sounds are queued. The
// mixer's position moves in buffers of 512 frames, so a generation becomes
// due 513 to 1024 frames before its frame and its buffer is mixed two
// buffers (46 ms) after the one that made it due. That leaves the frame
// loop some 40 ms to notice (one frame.delay and a frame's drawing) even on
// the handheld, and keeps the picture shown no more than 46 ms before the
// sound leaves the mixer.
constexpr uint64_t clockLead = 1024;

}  // namespace

int Sequencer::step()
{
    output.setVolume(engine.volume);
    if (!exactClock) {
        if (!engine.step(SDL_GetTicks()))
            return 0;
        playSounds();
        return 1;
    }
    // A frame that comes late catches up on every generation due, each
    // stamped with its own frame; the mixer starts those already past at once.
    // Stopped, the loop at rest need not wait for the audio thread's lock.
    const uint64_t horizon = engine.isRunning() ? output.position() + clockLead : 0;
    int advanced = 0;
    while (engine.stepTo(horizon)) {
        queueSounds(engine.sampleClock.last());
        advanced = 1;
        if (engine.tempo < 1)
            break;
    }
    return advanced;
}

uint32_t Sequencer::untilDue(uint32_t longest)
{
    // Below tempo 1 a generation comes with every frame, whenever that is.
    if (!engine.isRunning() || engine.tempo < 1)
        return longest;
    int64_t milliseconds = 0;
    if (exactClock) {
        if (!engine.sampleClock.running)
            return 0;
        const int64_t frames = static_cast<int64_t>(engine.sampleClock.next(engine.tempo)) -
                               static_cast<int64_t>(clockLead + output.position());
        milliseconds = (frames * 1000 + SampleClock::rate - 1) / SampleClock::rate;
    } else {
        milliseconds = int64_t{engine.tempo} + 1 - engine.timer.ticks(SDL_GetTicks());
    }
    return static_cast<uint32_t>(std::clamp<int64_t>(milliseconds, 0, longest));
}

void Sequencer::refreshSounds()
{
    if (soundTableSeen == engine.soundTableChanges && !soundPictures.empty())
        return;
    soundTableSeen = engine.soundTableChanges;
    soundPictures.assign(1, nullptr);
    soundSamples.assign(1, nullptr);
    for (const SoundCell& sound : engine.soundTable) {
        soundPictures.push_back(display.colorImage(sound.color));
        soundSamples.push_back(soundBank.sample(sound.sample));
    }
    soundFrames = soundBank.framesByNumber(engine.soundTable);
}

void Sequencer::playSounds()
{
    refreshSounds();
    // With every channel busy a request can only be refused, and each
    // refusal takes the mixer's lock and formats an error. The mixing
    // thread frees channels only between its rounds, some 23 ms apart,
    // while a whole scan takes microseconds, so looking again at each row
    // still gives a channel freed mid-scan to the next sounds in order.
    std::vector<SoundRequest>& row = engine.requests;
    for (uint32_t r = 0; r < engine.rows; ++r) {
        if (!soundBank.channelFree())
            continue;
        row.clear();
        engine.soundsOfRow(r, row);
        for (const SoundRequest& request : row) {
            Mix_Chunk* chunk = request.sound < soundSamples.size() ? soundSamples[request.sound] : nullptr;
            if (chunk != nullptr && !soundBank.play(chunk))
                break;
        }
    }
    row.clear();
}

void Sequencer::queueSounds(uint64_t at)
{
    refreshSounds();
    output.queue(engine.samplesDue(soundFrames), at);
}
