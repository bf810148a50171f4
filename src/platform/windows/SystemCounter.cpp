/*
 * Reads the Windows performance counter; a difference of two tick values divided by the frequency
 * gives the elapsed seconds.
 */
#include "platform/SystemCounter.h"

#include <windows.h>

int64_t SystemCounterTicks()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

// Fixed at boot: read once.
int64_t SystemCounterFrequency()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}
