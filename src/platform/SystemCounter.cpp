/*
 * Reads the raw monotonic clock as nanoseconds, so the frequency is a constant 1000000000 ticks
 * per second.
 */
#include "platform/SystemCounter.h"

#include <ctime>

#include "platform/Exceptions.h"

int64_t SystemCounterTicks()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) != 0)
        RaiseLastOSError("clock_gettime");
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t SystemCounterFrequency()
{
    return 1000000000;
}
