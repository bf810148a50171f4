// What the system tells about the load of the machine and of one process: the processors' time
// from /proc/stat, a process's processor time, preemptions, migrations, nice value and last
// processor from /proc/<pid>, and a processor's clock where the system shows one. On Windows
// the processors' times (in 100 ns) come from the kernel's per-processor figures, with no steal;
// a process's time from GetProcessTimes, its priority class as a nice value, and no preemption,
// migration, processor or clock figure; the /proc parsers are Linux's alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One processor's time since boot, in clock ticks.
struct TProcessorTimes {
    int32_t Number = 0;  // N of "cpuN"
    uint64_t Busy = 0;  // user, nice, system, irq, softirq
    uint64_t Idle = 0;  // idle and iowait
    uint64_t Steal = 0;  // taken by a hypervisor for other guests
    uint64_t All() const { return Busy + Idle + Steal; }
};

// Per processor ("cpuN" lines), in the order of the file; empty when it could not be read.
std::vector<TProcessorTimes> ParseProcessorTimes(const std::string& procStat);
std::vector<TProcessorTimes> ReadProcessorTimes();

struct TProcessFigures {
    bool Known = false;  // false when the process could not be read
    uint64_t ProcessorTicks = 0;  // user and system time of all its threads
    int64_t InvoluntarySwitches = -1;  // of its main thread; -1 unknown
    int64_t Migrations = -1;
    int32_t Nice = 0;
    int32_t Processor = -1;  // the one it last ran on
};

// The figures from the texts of /proc/<pid>/stat, .../status and .../sched (either of the last
// two may be empty).
TProcessFigures ParseProcessFigures(const std::string& stat, const std::string& status, const std::string& sched);
// 0 for this process.
TProcessFigures ReadProcessFigures(int64_t pid);

// The processor's current clock in MHz (cpufreq, else /proc/cpuinfo); NaN where neither says.
double ProcessorClockMHz(int32_t processor);
// The clock ticks of /proc per second.
double ClockTicksPerSecond();
// This process's nice value now.
int32_t OwnNiceValue();
