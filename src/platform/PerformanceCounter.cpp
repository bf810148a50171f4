/*
 * Timing reads go through two replaceable function pointers, so both queries and the settling spin
 * follow whichever source was installed last.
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

void SettleOnCounter()
{
    // At 1 000 000 000 counts per second this adds 250 000 000; the loop ends only if the counter
    // advances.
    const int64_t target = QueryPerformanceCounterTicks() + QueryPerformanceFrequencyValue() / 4;
    while (QueryPerformanceCounterTicks() < target) {
    }
}

void SetPerformanceCounterSource(TCounterQuery frequency, TCounterQuery counter)
{
    FrequencySource = frequency ? frequency : &SystemCounterFrequency;
    CounterSource = counter ? counter : &SystemCounterTicks;
}
