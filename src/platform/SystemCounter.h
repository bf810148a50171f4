// The system's own high-resolution counter, which the performance counter's seam reads unless a
// test replaced it.
#pragma once

#include <cstdint>

int64_t SystemCounterTicks();
int64_t SystemCounterFrequency();
