// The memory limit of worker processes: a candidate that takes ever more memory fails in its
// own worker instead of filling the machine. The program measures each worker before and after
// every unit; the worker counts the allocations its limit refused and tells the program of the
// first one in a unit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ProcessMemory.h"

// False in sanitizer builds: the sanitizers reserve far more address space than they use, so
// no limit is set and no growth is judged there.
bool MemoryLimitsSupported();

// The default limit of one worker in MiB: the smaller of 2048 and half the physical memory
// divided by the number of workers, at least 1; 2048 when the physical memory is unknown
// (MachineMemoryBytes).
int32_t MemoryLimitFor(uint64_t physicalBytes, int32_t workers);
int32_t DefaultMemoryLimitMB(int32_t workers);

// How much a worker may grow in one unit before the unit is blamed: 64 MiB. The harness's own
// needs stay well below it: a validator grows its worker by well under 1 MiB, the largest
// benchmark (ValExt's text sets, kept by the allocator once freed) by about 40 MiB.
inline constexpr int64_t kUnitGrowthMarginBytes = 64 * 1024 * 1024;

// The worker side: sets the limit of this process's data (LimitProcessData) to the MiB given; does
// nothing when limits are not supported. From the first unit on, a refused allocation is
// reported on the result pipe (an OutOfMemory frame) and ends the worker.
void ApplyWorkerMemoryLimit(int32_t limitMB);
// The start of a unit in the worker: a refusal from now on is reported.
void BeginWorkerUnitMemoryWatch();
// "out of memory (limit 256 MB per worker)"
std::string OutOfMemoryCause(int32_t limitMB);
