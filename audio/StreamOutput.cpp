#include "audio/StreamOutput.h"

#include <SDL/SDL_mixer.h>

#include "engine/mix/AudioFormat.h"
#include "engine/time/SampleClock.h"

StreamOutput::StreamOutput(VoiceModel model, int masterDb)
    : voices(Mixer::make(model, masterDb)), lastTicks(SDL_GetTicks())
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != AudioFormat::channels)
        return;
    Mix_SetPostMix(&StreamOutput::hook, this);
    registered = true;
}

StreamOutput::~StreamOutput()
{
    if (registered)
        Mix_SetPostMix(nullptr, nullptr);
}

void StreamOutput::setSamples(const std::vector<SampleFrames>& byNumber)
{
    SDL_LockAudio();
    voices->setSamples(byNumber);
    SDL_UnlockAudio();
}

void StreamOutput::play(NoteBatch notes)
{
    if (notes.empty())
        return;
    SDL_LockAudio();
    voices->play(notes);
    SDL_UnlockAudio();
}

uint64_t StreamOutput::position() const
{
    if (!registered) {
        const Uint32 now = SDL_GetTicks();
        ticksPassed += now - lastTicks;
        lastTicks = now;
        return ticksPassed * SampleClock::rate / 1000;
    }
    SDL_LockAudio();
    const uint64_t frames = voices->position();
    SDL_UnlockAudio();
    return frames;
}

void StreamOutput::setVolume(int newLevel)
{
    if (newLevel == level)
        return;
    level = newLevel;
    SDL_LockAudio();
    volume.setLevel(newLevel);
    SDL_UnlockAudio();
}

void StreamOutput::hook(void* self, Uint8* stream, int length)
{
    auto& output = *static_cast<StreamOutput*>(self);
    auto* frames = reinterpret_cast<int16_t*>(stream);
    const auto count = static_cast<uint32_t>(length / 4);
    output.voices->mix(frames, count);
    output.volume.apply(frames, count);
}
