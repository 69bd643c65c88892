#include "engine/Engine.h"
#include "engine/Life.h"

void Engine::nextGeneration()
{
    Life::nextGeneration(song_.cells);
}

void Engine::advanceGeneration()
{
    generation_ += 1;
    if (song_.settings.loopMode != 0 && generation_ >= song_.settings.loopLength) {
        song_.cells.data = startPattern_.data;
        generation_ = 0;
        history_.newPass();
    } else {
        nextGeneration();
    }
}

// Scan order decides who gets the voices when more cells trigger than
// there are voices: the top-left ones win. Every cell writes its note and
// only a sounding one keeps it, which saves a branch per cell on a busy
// board.
void Engine::sendNotes(uint64_t frame, NoteSink& sink)
{
    if (voiceModel_ == VoiceModel::Tracks) {
        sendTrackNotes(frame, sink);
        return;
    }
    const size_t count = song_.cells.data.size();
    const int32_t* cell = song_.cells.data.data();
    const SoundNumber* sound = song_.sounds.data.data();
    if (notes_.size() < count)
        notes_.resize(count);
    NoteEvent* out = notes_.data();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        out[kept] = NoteEvent{sound[i], static_cast<uint32_t>(i), frame};
        kept += static_cast<size_t>((cell[i] == 1) & (sound[i] != noSound));
    }
    sink.play(NoteBatch{out, kept});
}

bool Engine::stepTo(uint64_t horizon, NoteSink& sink)
{
    if (!isRunning()) {
        sampleClock_.stop();
        return false;
    }
    if (!sampleClock_.running || song_.settings.tempo < 1)
        sampleClock_.start(horizon);
    else if (sampleClock_.next(song_.settings.tempo) > horizon)
        return false;
    else
        sampleClock_.advance(song_.settings.tempo);
    advanceGeneration();
    sendNotes(sampleClock_.last(), sink);
    return true;
}
