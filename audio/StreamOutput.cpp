#include "audio/StreamOutput.h"

#include <SDL/SDL_mixer.h>

#include "engine/mix/AudioFormat.h"
#include "support/RealTimePriority.h"

StreamOutput::StreamOutput(VoiceModel model, int masterDb, uint32_t rate)
    : rate_(rate), voices(Mixer::make(model, masterDb, rate)), lastTicks(SDL_GetTicks())
{
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != AudioFormat::channels)
        return;
    Mix_SetPostMix(&StreamOutput::hook, this);
    registered = true;
}

// Once the hook is gone (SDL_mixer takes the audio lock to remove it) the
// tables are the frame loop's alone.
StreamOutput::~StreamOutput()
{
    if (registered)
        Mix_SetPostMix(nullptr, nullptr);
    delete offered.exchange(nullptr);
    delete retired.exchange(nullptr);
}

void StreamOutput::setSamples(const std::vector<SampleFrames>& byNumber)
{
    tend();
    // A table offered before and not yet taken is never seen by the hook.
    delete offered.exchange(new SampleTable(byNumber));
}

void StreamOutput::play(NoteBatch batch)
{
    tend();
    if (!registered)
        return;
    for (const NoteEvent& note : batch)
        if (!notes.push(note))
            return;
}

uint64_t StreamOutput::position() const
{
    if (!registered) {
        const Uint32 now = SDL_GetTicks();
        ticksPassed += now - lastTicks;
        lastTicks = now;
        return ticksPassed * rate_ / 1000;
    }
    return mixed.load(std::memory_order_acquire);
}

void StreamOutput::setVolume(int newLevel)
{
    tend();
    level.store(newLevel, std::memory_order_relaxed);
}

void StreamOutput::tend()
{
    delete retired.exchange(nullptr);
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
    output.takeSamples();
    output.takeNotes();
    output.volume.setLevel(output.level.load(std::memory_order_relaxed));
    auto* frames = reinterpret_cast<int16_t*>(stream);
    const auto count = static_cast<uint32_t>(length / 4);
    output.voices->mix(frames, count);
    output.volume.apply(frames, count);
    output.mixed.store(output.voices->position(), std::memory_order_release);
}

// The table given back waits in retired until the frame loop frees it; a
// new one is taken only once that has happened.
void StreamOutput::takeSamples()
{
    if (retired.load(std::memory_order_acquire) != nullptr)
        return;
    SampleTable* table = offered.exchange(nullptr, std::memory_order_acq_rel);
    if (table == nullptr)
        return;
    voices->swapSamples(*table);
    retired.store(table, std::memory_order_release);
}

void StreamOutput::takeNotes()
{
    const uint64_t due = voices->position() + voices->lookahead();
    NoteEvent note{};
    while (notes.pop(note))
        if (note.frame >= due)
            voices->play(NoteBatch{&note, 1});
}
