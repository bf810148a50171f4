// The high-resolution counter behind every timing. It is reached through one seam so that
// tests can substitute a counter with a chosen frequency and chosen readings.
#pragma once

#include <cstdint>

using TCounterQuery = int64_t (*)();

// Current counter reading (on Linux nanoseconds of CLOCK_MONOTONIC_RAW, on Windows
// QueryPerformanceCounter, unless a test replaced it).
int64_t QueryPerformanceCounterTicks();
// Counts per second of the counter (on Linux 1 000 000 000).
int64_t QueryPerformanceFrequencyValue();

// Spins on the counter for a quarter of a second: the processor leaves any power-saving state
// before a benchmark is timed.
void SettleOnCounter();

// Replaces the counter source; nullptr arguments restore the system counter.
void SetPerformanceCounterSource(TCounterQuery frequency, TCounterQuery counter);
