// The memory of processes as the system counts it, its limit, and the allocator's refusals.
#pragma once

#include <cstdint>
#include <string>

// The data size of the process (on Linux VmData: what the limit counts) in bytes; -1 when it
// cannot be read.
int64_t ProcessDataBytes(int64_t processId);

// The machine's memory as the workers share it, in bytes; 0 when it could not be read. Linux: the
// smaller of MemTotal (meminfo) and the limit of the memory control group of this process or any
// group above it (cgroup v2 memory.max, v1 memory.limit_in_bytes); Windows: the installed memory.
uint64_t MachineMemoryBytes();
// Linux's figure from the files under the roots given (for tests).
uint64_t PhysicalMemoryBytes(const std::string& procRoot, const std::string& cgroupRoot);

// Limits this process's data to the bytes given (Linux: RLIMIT_DATA; Windows: the committed
// memory, through a job object of its own); raises EOSError when refused.
void LimitProcessData(uint64_t bytes);

// False in sanitizer builds: the sanitizers bring their own allocator, so refusals cannot be
// watched (and they reserve far more address space than they use, so no limit fits either).
// On Windows the imports of malloc, calloc and realloc of every module are watched (those of a
// candidate library from its load on, not in its own initialisation).
bool AllocationWatchSupported();
// Allocations refused in this process so far (none are counted where the watch is not
// supported).
uint64_t RefusedAllocations();
// The routine called when malloc, calloc or realloc refuse a block. It runs inside the
// allocator's caller, perhaps with the heap in any state: it may only count, write to a
// channel and end the process.
void SetAllocationRefusalHandler(void (*handler)());
