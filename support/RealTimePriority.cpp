/*
 * Sets policy and priority in one call, whose zero result means success.
 */
#include "support/RealTimePriority.h"

#include <sched.h>

bool raiseToRealTime(pthread_t thread)
{
    sched_param parameter{};
    parameter.sched_priority = realTimePriority;
    return pthread_setschedparam(thread, SCHED_FIFO, &parameter) == 0;
}
