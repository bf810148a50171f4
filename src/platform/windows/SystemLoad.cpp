/*
 * Reads processor time and priority from Windows in the units and scales the rest of the program
 * uses. Times are counts of 100 ns, and a priority class becomes a Unix-style nice value. Each
 * reading is a fresh snapshot of running totals, so a load comes from the difference of two.
 */
#include "platform/SystemLoad.h"

#include <limits>
#include <windows.h>
#include <winternl.h>

namespace {

uint64_t Ticks(const LARGE_INTEGER& value)
{
    // A negative figure counts as 0, since the cast would turn it into a huge unsigned one.
    return value.QuadPart > 0 ? static_cast<uint64_t>(value.QuadPart) : 0;
}

uint64_t Ticks(const FILETIME& value)
{
    return (static_cast<uint64_t>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
}

}  // namespace

// The kernel's figures per processor of the process's group, in 100 ns; its kernel time
// includes the idle time.
std::vector<TProcessorTimes> ReadProcessorTimes()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    std::vector<SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION> figures(system.dwNumberOfProcessors);
    ULONG length = 0;
    const NTSTATUS status = NtQuerySystemInformation(
        SystemProcessorPerformanceInformation, figures.data(),
        static_cast<ULONG>(figures.size() * sizeof(SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION)), &length);
    std::vector<TProcessorTimes> times;
    if (status < 0)
        return times;
    // The kernel reports the bytes it filled in, so entries beyond that length are ignored.
    const std::size_t count = length / sizeof(SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION);
    for (std::size_t i = 0; i < count && i < figures.size(); ++i) {
        TProcessorTimes t;
        t.Number = static_cast<int32_t>(i);
        const uint64_t idle = Ticks(figures[i].IdleTime);
        const uint64_t kernel = Ticks(figures[i].KernelTime);
        t.Idle = idle;
        // With kernel 900, idle 700 and user 50, busy is 200 + 50 = 250.
        t.Busy = (kernel > idle ? kernel - idle : 0) + Ticks(figures[i].UserTime);
        times.push_back(t);
    }
    return times;
}

TProcessFigures ReadProcessFigures(int64_t pid)
{
    TProcessFigures figures;
    // Pid 0 means this process, whose pseudo handle needs no closing.
    HANDLE process =
        pid == 0 ? GetCurrentProcess() : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return figures;
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(process, &created, &ended, &kernel, &user)) {
        figures.Known = true;
        figures.ProcessorTicks = Ticks(kernel) + Ticks(user);
        // A failed query returns 0 and so falls to the default, like the normal class.
        switch (GetPriorityClass(process)) {
        case REALTIME_PRIORITY_CLASS:
            figures.Nice = -20;
            break;
        case HIGH_PRIORITY_CLASS:
            figures.Nice = -10;
            break;
        case ABOVE_NORMAL_PRIORITY_CLASS:
            figures.Nice = -5;
            break;
        case BELOW_NORMAL_PRIORITY_CLASS:
            figures.Nice = 5;
            break;
        case IDLE_PRIORITY_CLASS:
            figures.Nice = 19;
            break;
        default:
            figures.Nice = 0;
            break;
        }
    }
    if (pid != 0)
        CloseHandle(process);
    return figures;
}

double ProcessorClockMHz(int32_t)
{
    return std::numeric_limits<double>::quiet_NaN();
}

double ClockTicksPerSecond()
{
    // Matches the 100 ns units of ProcessorTicks: 25,000,000 ticks are 2.5 seconds.
    return 1e7;
}

int32_t OwnNiceValue()
{
    return ReadProcessFigures(0).Nice;
}
