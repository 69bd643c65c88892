#include "engine/Engine.h"
#include "engine/Life.h"

void Engine::nextGeneration()
{
    Life::nextGeneration(cells);
}

void Engine::advanceGeneration()
{
    generation += 1;
    if (loopMode != 0 && generation >= loopLength) {
        cells.data = savedCells.data;
        generation = 0;
    } else {
        nextGeneration();
    }
}

// Scan order decides who gets the voices when more cells trigger than
// there are voices: the top-left ones win.
// Every cell writes its note and only a sounding one keeps it, which saves
// a branch per cell on a busy board.
void Engine::sendNotes(uint64_t frame, NoteSink& sink)
{
    const size_t count = cells.data.size();
    const int32_t* cell = cells.data.data();
    const SoundNumber* sound = sounds.data.data();
    if (notes.size() < count)
        notes.resize(count);
    NoteEvent* out = notes.data();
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
        sampleClock.stop();
        return false;
    }
    if (!sampleClock.running || tempo < 1)
        sampleClock.start(horizon);
    else if (sampleClock.next(tempo) > horizon)
        return false;
    else
        sampleClock.advance(tempo);
    advanceGeneration();
    sendNotes(sampleClock.last(), sink);
    return true;
}
