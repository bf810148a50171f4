// Which processors this process may run on, and pinning a process to one of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// The processors of this process's affinity mask, ascending; empty when it cannot be read.
std::vector<int32_t> AffinityProcessors();
// Restricts the process (0: this one) to the one processor; false when the system refused.
bool PinProcess(pid_t pid, int32_t processor);
// The processor of the affinity mask that was idle the longest over the window (the highest
// number among equals: the first ones take most interrupts); -1 when the mask is unknown.
int32_t QuietestProcessor(std::chrono::milliseconds window);
