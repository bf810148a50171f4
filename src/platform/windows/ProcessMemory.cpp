#include "platform/ProcessMemory.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "platform/windows/WindowsSupport.h"

int64_t ProcessDataBytes(int64_t processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return -1;
    // The commit charge: what the job's memory limit counts. (PagefileUsage is the same figure
    // as PrivateUsage on Windows; Wine fills only the former, with the memory touched.)
    PROCESS_MEMORY_COUNTERS counters{};
    const bool read = GetProcessMemoryInfo(process, &counters, sizeof counters);
    CloseHandle(process);
    return read ? static_cast<int64_t>(counters.PagefileUsage) : -1;
}

void LimitProcessData(uint64_t bytes)
{
    // A job of its own, inside any job the program put it in (jobs nest since Windows 8).
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        RaiseLastWindowsError("CreateJobObject");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(bytes);
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        const DWORD code = GetLastError();
        CloseHandle(job);
        SetLastError(code);
        RaiseLastWindowsError("SetInformationJobObject");
    }
    // The handle stays open for the rest of the process: the job ends with it.
}

bool AllocationWatchSupported()
{
    return false;
}

uint64_t RefusedAllocations()
{
    return 0;
}

void SetAllocationRefusalHandler(void (*)()) {}
