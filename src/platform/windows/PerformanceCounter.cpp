/*
 * Reads the system's tick counter and its frequency through two function pointers, so that another
 * source can stand in for both. Ticks divided by frequency give seconds: 30 ticks at 10 per second
 * are 3 seconds.
 */
#include "platform/PerformanceCounter.h"

#include <windows.h>

namespace {

int64_t SystemCounter()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

// Fixed at boot: read once.
int64_t SystemFrequency()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}

TCounterQuery CounterSource = &SystemCounter;
TCounterQuery FrequencySource = &SystemFrequency;

}  // namespace

int64_t QueryPerformanceCounterTicks()
{
    return CounterSource();
}

int64_t QueryPerformanceFrequencyValue()
{
    return FrequencySource();
}

void SetPerformanceCounterSource(TCounterQuery frequency, TCounterQuery counter)
{
    // Null puts the system's own function back, so two nulls undo a replacement.
    FrequencySource = frequency ? frequency : &SystemFrequency;
    CounterSource = counter ? counter : &SystemCounter;
}
