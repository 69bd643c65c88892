#include "engine/Engine.h"
#include "engine/song/Life.h"

void Engine::nextGeneration()
{
    Life::nextGeneration(song_.cells, previous_);
    patternShown_ = false;
}

void Engine::advanceGeneration()
{
    if (transport_.advance(song_.settings)) {
        restorePattern();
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
    const int32_t* before = previous_.data.data();
    const int32_t born = birthsOnly();
    const SoundNumber* sound = song_.sounds.data.data();
    if (notes_.size() < count)
        notes_.resize(count);
    NoteEvent* out = notes_.data();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        out[kept] = NoteEvent{sound[i], static_cast<uint32_t>(i), frame};
        kept += static_cast<size_t>((cell[i] == 1) & (sound[i] != noSound) & (((before[i] == 1) & born) == 0));
    }
    sink.play(NoteBatch{out, kept});
}

bool Engine::stepTo(uint64_t horizon, NoteSink& sink)
{
    if (!isRunning()) {
        transport_.rest();
        if (!transport_.stepPending())
            return false;
        transport_.setStepPending(false);
        sendNotes(horizon, sink);
        return true;
    }
    const Transport::Step step = transport_.take(horizon, song_.settings);
    if (step == Transport::Step::None)
        return false;
    // The pattern played first is step 1 of the run; the generation
    // counter stays on it.
    if (!(step == Transport::Step::First && transport_.patternFirst()))
        advanceGeneration();
    sendNotes(transport_.sampleClock().last(), sink);
    return true;
}
