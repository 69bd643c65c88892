#include "support/Timer.h"

void Timer::start(uint32_t now)
{
    started = true;
    startTicks = now;
}

int32_t Timer::ticks(uint32_t now) const
{
    if (!started)
        return 0;
    // Unsigned subtraction stays right across the clock's wrap at 2^32 ms.
    return static_cast<int32_t>(now - startTicks);
}
