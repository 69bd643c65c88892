#include "audio/StreamOutput.h"

#include <SDL/SDL_mixer.h>

StreamOutput::StreamOutput()
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != 2)
        return;
    Mix_SetPostMix(&StreamOutput::hook, this);
    registered = true;
}

StreamOutput::~StreamOutput()
{
    if (registered)
        Mix_SetPostMix(nullptr, nullptr);
}

void StreamOutput::queue(const std::vector<SampleFrames>& samples, uint64_t start)
{
    if (samples.empty())
        return;
    SDL_LockAudio();
    for (const SampleFrames& sample : samples)
        voices.queue(sample, start);
    SDL_UnlockAudio();
}

uint64_t StreamOutput::position() const
{
    SDL_LockAudio();
    const uint64_t frames = voices.position();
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
    output.voices.mix(frames, count);
    output.volume.apply(frames, count);
}
