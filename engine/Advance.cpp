#include "engine/Engine.h"

namespace {

// Where the notes of a skipped step go.
struct Silence : NoteSink {
    void play(NoteBatch) override {}
};

}  // namespace

void Engine::nextGeneration()
{
    song_.nextGeneration();
}

void Engine::advanceGeneration()
{
    if (transport_.advance(song_.settings())) {
        song_.restorePattern();
        song_.newPass();
    } else {
        song_.nextGeneration();
    }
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
    const Transport::Step step = transport_.take(horizon, song_.settings());
    if (step == Transport::Step::None)
        return false;
    // The pattern played first is step 1 of the run; the generation
    // counter stays on it.
    if (!(step == Transport::Step::First && transport_.patternFirst()))
        advanceGeneration();
    // A run's first step is no loop's end.
    if (step == Transport::Step::Next && turnDue()) {
        takeTurn();
        if (!isRunning())
            return true;
    }
    sendNotes(transport_.sampleClock().last(), sink);
    return true;
}

void Engine::skipMissed(uint64_t before)
{
    // An old song's tempo below 1 steps with every pass: it misses nothing.
    if (!isRunning() || song_.settings().tempoPerFrame())
        return;
    Silence silence;
    while (isRunning() && transport_.sampleClock().running) {
        const uint64_t due = nextDue();
        if (due >= before || !stepTo(due, silence))
            return;
    }
}
