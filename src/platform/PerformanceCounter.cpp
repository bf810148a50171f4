#include "platform/PerformanceCounter.h"

#include <ctime>

#include "platform/Exceptions.h"

namespace {

int64_t SystemCounter()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) != 0)
        RaiseLastOSError("clock_gettime");
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t SystemFrequency()
{
    return 1000000000;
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
    FrequencySource = frequency ? frequency : &SystemFrequency;
    CounterSource = counter ? counter : &SystemCounter;
}
