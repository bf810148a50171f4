#include "platform/Processors.h"

#include <memory>
#include <windows.h>

#include "platform/Exceptions.h"
#include "platform/windows/WindowsSupport.h"

namespace {

// Value slots outlive the call: a probe that misses the deadline is left running and may
// still write its slot afterwards.
struct TProbeSlot {
    std::shared_ptr<std::vector<uint32_t>> Values;
    std::size_t Index;
    uint32_t (*Probe)();
};

DWORD WINAPI ProbeThread(void* argument)
{
    std::unique_ptr<TProbeSlot> slot(static_cast<TProbeSlot*>(argument));
    (*slot->Values)[slot->Index] = slot->Probe();
    return 0;
}

}  // namespace

// The processors of this process's group: a process starts in one group of at most 64.
std::vector<int> AffinityProcessors()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        RaiseLastWindowsError("GetProcessAffinityMask");
    std::vector<int> processors;
    for (int cpu = 0; cpu < static_cast<int>(8 * sizeof process); ++cpu)
        if (process & (static_cast<DWORD_PTR>(1) << cpu))
            processors.push_back(cpu);
    return processors;
}

std::vector<uint32_t> ProbeEachProcessor(const std::vector<int>& processors, uint32_t (*probe)())
{
    const auto values = std::make_shared<std::vector<uint32_t>>(processors.size(), 0);
    std::vector<HANDLE> threads;
    const auto closeAll = [&threads] {
        for (HANDLE thread : threads)
            CloseHandle(thread);
    };
    for (std::size_t i = 0; i < processors.size(); ++i) {
        auto slot = std::make_unique<TProbeSlot>(TProbeSlot{values, i, probe});
        // Created suspended and pinned before it runs, so its probe runs on processor i.
        HANDLE thread = CreateThread(nullptr, 64 * 1024, &ProbeThread, slot.get(),
                                     CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == nullptr) {
            const DWORD code = GetLastError();
            closeAll();
            SetLastError(code);
            RaiseLastWindowsError("CreateThread");
        }
        slot.release();
        threads.push_back(thread);
        if (SetThreadAffinityMask(thread, static_cast<DWORD_PTR>(1) << processors[i]) == 0) {
            const DWORD code = GetLastError();
            // Its slot is freed by the thread itself once it runs.
            ResumeThread(thread);
            closeAll();
            SetLastError(code);
            RaiseLastWindowsError("SetThreadAffinityMask");
        }
        ResumeThread(thread);
    }
    const ULONGLONG deadline = GetTickCount64() + 1000;
    for (HANDLE thread : threads) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0) {
            closeAll();
            SetLastError(ERROR_TIMEOUT);
            RaiseLastWindowsError("WaitForSingleObject");
        }
    }
    closeAll();
    return *values;
}

TKernelNames KernelNames()
{
    // GetVersionEx tells what the program's manifest claims to support; RtlGetVersion tells
    // the truth.
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion = ntdll
        ? reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
        : nullptr;
    if (rtlGetVersion == nullptr || rtlGetVersion(&version) != 0) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        RaiseLastWindowsError("RtlGetVersion");
    }
    // The build as the whole field, signed; the service pack text at most 128 characters.
    const std::wstring servicePack(version.szCSDVersion, wcsnlen(version.szCSDVersion, 128));
    return TKernelNames{"NT",
                        std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
                            std::to_string(static_cast<int32_t>(version.dwBuildNumber)),
                        Narrowed(servicePack)};
}

bool PinProcess(int64_t pid, int32_t processor)
{
    if (processor < 0 || processor >= static_cast<int32_t>(8 * sizeof(DWORD_PTR)))
        return false;
    HANDLE process = pid == 0
        ? GetCurrentProcess()
        : OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    const bool pinned = SetProcessAffinityMask(process, static_cast<DWORD_PTR>(1) << processor) != 0;
    if (pid != 0)
        CloseHandle(process);
    return pinned;
}
