// The processors this process may run on, and running a probe on each of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The processors of this process's affinity mask in ascending order; raises EOSError when the
// system does not tell.
std::vector<int> AffinityProcessors();
// Restricts the process (0: this one) to the one processor; false when the system refused.
bool PinProcess(int64_t pid, int32_t processor);

// Runs probe once on each of the processors, each on its own thread pinned there before it
// starts, and gives the values in the processors' order. Raises EOSError when a thread cannot
// be pinned or started, or when the probes have not all ended within a second (those still
// running are left to finish on their own).
std::vector<uint32_t> ProbeEachProcessor(const std::vector<int>& processors, uint32_t (*probe)());

// The names the kernel gives itself: system, release and version (uname on Linux; on Windows
// "NT", the real "major.minor.build" whatever the program's manifest claims, and the service
// pack).
struct TKernelNames {
    std::string System;
    std::string Release;
    std::string Version;
};
TKernelNames KernelNames();
