/*
 * Forwards counter and frequency queries through two replaceable function pointers that start at
 * the system counter.
 */
#include "platform/PerformanceCounter.h"

#include "platform/SystemCounter.h"

namespace {

TCounterQuery CounterSource = &SystemCounterTicks;
TCounterQuery FrequencySource = &SystemCounterFrequency;

}  // namespace

int64_t QueryPerformanceCounterTicks()
{
    return CounterSource();
}

int64_t QueryPerformanceFrequencyValue()
{
    return FrequencySource();
}

// Both functions must describe the same clock, or durations computed from them are wrong.
void SetPerformanceCounterSource(TCounterQuery frequency, TCounterQuery counter)
{
    FrequencySource = frequency ? frequency : &SystemCounterFrequency;
    CounterSource = counter ? counter : &SystemCounterTicks;
}
