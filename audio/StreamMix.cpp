#include "audio/StreamMix.h"

StreamMix::StreamMix(VoiceModel model, int masterDb, uint32_t rate)
    : rate_(rate), voices(Mixer::make(model, masterDb, rate))
{
}

// Whoever drives is stopped by now (SDL's hook taken away, JACK's client
// closed): the tables are the frame loop's alone.
StreamMix::~StreamMix()
{
    delete offered.exchange(nullptr);
    delete retired.exchange(nullptr);
}

void StreamMix::setSamples(const std::vector<SampleFrames>& byNumber)
{
    tend();
    // A table offered before and not yet taken is never seen by the mixer.
    delete offered.exchange(new SampleTable(byNumber));
}

void StreamMix::queue(NoteBatch batch)
{
    for (const NoteEvent& note : batch)
        if (!notes.push(note))
            return;
}

void StreamMix::setVolume(int newLevel)
{
    level.store(newLevel, std::memory_order_relaxed);
}

void StreamMix::tend()
{
    delete retired.exchange(nullptr);
}

bool StreamMix::mix(Driver by, int16_t* frames, uint32_t count)
{
    if (driver_.load(std::memory_order_acquire) != by || busy.exchange(true, std::memory_order_acquire))
        return false;
    takeSamples();
    takeNotes();
    volume.setLevel(level.load(std::memory_order_relaxed));
    voices->mix(frames, count);
    volume.apply(frames, count);
    mixed.store(voices->position(), std::memory_order_release);
    busy.store(false, std::memory_order_release);
    return true;
}

// The table given back waits in retired until the frame loop frees it; a
// new one is taken only once that has happened.
void StreamMix::takeSamples()
{
    if (retired.load(std::memory_order_acquire) != nullptr)
        return;
    SampleTable* table = offered.exchange(nullptr, std::memory_order_acq_rel);
    if (table == nullptr)
        return;
    voices->swapSamples(*table);
    retired.store(table, std::memory_order_release);
}

void StreamMix::takeNotes()
{
    const uint64_t due = voices->position() + voices->lookahead();
    NoteEvent note{};
    while (notes.pop(note))
        if (note.frame >= due)
            voices->play(NoteBatch{&note, 1});
}
