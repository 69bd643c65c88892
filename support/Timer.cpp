#include "support/Timer.h"

#include <SDL/SDL.h>

Timer::Timer()
    : startTicks(0), started(false)
{
}

void Timer::start()
{
    started = true;
    startTicks = SDL_GetTicks();
}

int32_t Timer::ticks() const
{
    if (!started) {
        return 0;
    }
    // Unsigned subtraction stays right across the clock's wrap at 2^32 ms.
    return static_cast<int32_t>(SDL_GetTicks() - startTicks);
}
