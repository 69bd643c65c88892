#include <numeric>

#include "engine/Engine.h"

void Engine::choosePattern(uint32_t n)
{
    if (n < 1 || n > Song::mostPatterns)
        return;
    if (!isRunning()) {
        leaveStepped();
        song_.switchPattern(n, false);
        return;
    }
    // The same choice again will not wait for the loop.
    queuedAtBeat_ = queuedPattern_ == n;
    queuedPattern_ = n;
    queuedStop_ = false;
}

void Engine::chooseStop()
{
    if (!isRunning())
        return;
    queuedAtBeat_ = queuedStop_;
    queuedStop_ = true;
    queuedPattern_ = 0;
}

uint64_t Engine::chainSteps() const
{
    const std::vector<uint32_t>& list = chain();
    if (list.empty() || loopMode() == 0)
        return loopLength();
    return std::accumulate(list.begin(), list.end(), uint64_t{0},
                           [this](uint64_t sum, uint32_t n) { return sum + song_.loopLengthOf(n); });
}

void Engine::clearQueue()
{
    queuedPattern_ = 0;
    queuedStop_ = false;
    queuedAtBeat_ = false;
}

// The loop's end is its step 0 coming round; with the loop off a bar's
// start stands in for it, as no loop ends.
bool Engine::turnDue() const
{
    const bool waiting = queuedPattern_ != 0 || queuedStop_ || queuedSong_.has_value();
    if (!waiting && !chained_)
        return false;
    const uint32_t step = stepInLoop();
    const uint32_t beat = static_cast<uint32_t>(std::max(stepsPerBeat(), 1));
    if (waiting && queuedAtBeat_)
        return step % beat == 0;
    if (loopMode() != 0)
        return step == 0;
    return waiting && step % (4 * beat) == 0;
}

// The chain's next pattern, or 0 where it ends with a stop.
uint32_t Engine::nextInChain()
{
    const std::vector<uint32_t>& list = chain();
    if (++chainPlace_ < list.size())
        return list[chainPlace_];
    if (song_.song().chainStops)
        return 0;
    chainPlace_ = 0;
    return list.front();
}

void Engine::takeTurn()
{
    if (queuedSong_) {
        const Song song = std::move(*queuedSong_);
        queuedSong_.reset();
        clearQueue();
        song_.applySong(song, true);
        chained_ = !chain().empty();
        chainPlace_ = 0;
        if (chained_)
            song_.switchPattern(chain().front(), true);
        startOver();
        return;
    }
    const bool chosen = queuedPattern_ != 0;
    const uint32_t next = queuedStop_ ? 0 : chosen ? queuedPattern_ : nextInChain();
    clearQueue();
    if (next == 0) {
        stop();
        return;
    }
    if (chosen)
        chained_ = false;
    if (!chosen && next == pattern())
        return;
    song_.switchPattern(next, true);
    startOver();
}

// The step on the grid becomes the loop's first: the pattern itself when
// it plays first, else the generation after it.
void Engine::startOver()
{
    song_.restorePattern();
    song_.newPass();
    transport_.setGeneration(0);
    if (!transport_.patternFirst()) {
        song_.nextGeneration();
        transport_.setGeneration(1);
    }
}
