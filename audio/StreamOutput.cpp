#include "audio/StreamOutput.h"

#include <SDL/SDL_mixer.h>

#include "engine/mix/AudioFormat.h"
#include "support/RealTimePriority.h"

StreamOutput::StreamOutput(VoiceModel model, int masterDb, uint32_t rate)
    : rate_(rate), mix_(model, masterDb, rate), lastTicks(SDL_GetTicks())
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != AudioFormat::channels)
        return;
    Mix_SetPostMix(&StreamOutput::hook, this);
    registered = true;
}

// SDL_mixer takes the audio lock to remove the hook, so that the mixing
// is no longer in use once it returns.
StreamOutput::~StreamOutput()
{
    if (registered)
        Mix_SetPostMix(nullptr, nullptr);
}

void StreamOutput::setSamples(const std::vector<SampleFrames>& byNumber)
{
    tend();
    mix_.setSamples(byNumber);
}

void StreamOutput::play(NoteBatch batch)
{
    tend();
    if (active())
        mix_.queue(batch);
}

// Without a stream the time passed moves the position on from where the
// last one left it: a JACK server gone, with no sound device behind it,
// does not set the song back.
uint64_t StreamOutput::position() const
{
    const Uint32 now = SDL_GetTicks();
    if (active()) {
        ticksPassed = 0;
        lastTicks = now;
        return mix_.position();
    }
    ticksPassed += now - lastTicks;
    lastTicks = now;
    return mix_.position() + ticksPassed * rate_ / 1000;
}

void StreamOutput::setVolume(int newLevel)
{
    tend();
    mix_.setVolume(newLevel);
}

void StreamOutput::tend()
{
    mix_.tend();
    if (!raised && audioThreadSeen.load(std::memory_order_acquire)) {
        raised = true;
        raiseToRealTime(audioThread);
    }
}

void StreamOutput::hook(void* self, Uint8* stream, int length)
{
    auto& output = *static_cast<StreamOutput*>(self);
    if (!output.audioThreadSeen.load(std::memory_order_relaxed)) {
        output.audioThread = pthread_self();
        output.audioThreadSeen.store(true, std::memory_order_release);
    }
    // Through JACK, SDL's own stream stays the silence SDL_mixer made.
    (void)output.mix_.mix(StreamMix::Driver::Sdl, reinterpret_cast<int16_t*>(stream),
                          static_cast<uint32_t>(length / 4));
}
