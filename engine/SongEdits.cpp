#include "engine/Engine.h"

// While running, cells are only some generation of the loop; what the user
// composed is the pattern the loop starts from; so it is while a step shows
// a later generation.
Song Engine::makeSong() const
{
    return song_.makeSong(isRunning() || stepped());
}

void Engine::applySong(const Song& song)
{
    if (isRunning()) {
        queuedSong_ = song;
        return;
    }
    leaveStepped();
    song_.applySong(song, isRunning());
    setGeneration(0);
}

void Engine::setSoundMix(SoundNumber number, const SoundMix& mix, bool sameHold)
{
    song_.setSoundMix(number, mix, isRunning(), sameHold);
}

Status Engine::stampPattern(const Pattern& pattern)
{
    EditContext context = editContext();
    Status done = song_.stampPattern(pattern, cursor_, context);
    settle(context);
    return done;
}
