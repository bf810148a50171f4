// The memory of processes as the system counts it, its limit, and the allocator's refusals.
#pragma once

#include <cstdint>

// The data size of the process (on Linux VmData: what the limit counts) in bytes; -1 when it
// cannot be read.
int64_t ProcessDataBytes(int64_t processId);

// Limits this process's data to the bytes given (Linux: RLIMIT_DATA; Windows: the private
// memory, through a job object of its own); raises EOSError when refused.
void LimitProcessData(uint64_t bytes);

// False in sanitizer builds: the sanitizers bring their own allocator, so refusals cannot be
// watched (and they reserve far more address space than they use, so no limit fits either).
// False on Windows too, where the C library's allocator lives in a system DLL of its own.
bool AllocationWatchSupported();
// Allocations refused in this process so far (none are counted where the watch is not
// supported).
uint64_t RefusedAllocations();
// The routine called when malloc, calloc or realloc refuse a block. It runs inside the
// allocator's caller, perhaps with the heap in any state: it may only count, write to a
// channel and end the process.
void SetAllocationRefusalHandler(void (*handler)());
