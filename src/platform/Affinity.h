// Choosing the processor that the benchmark worker is pinned to.
#pragma once

#include <chrono>
#include <cstdint>

// The processor of the affinity mask that was idle the longest over the window (the highest
// number among equals: the first ones take most interrupts); -1 when the mask is unknown.
int32_t QuietestProcessor(std::chrono::milliseconds window);
