#include "platform/ProcessMemory.h"

#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/AllocationRefusals.h"
#include "platform/windows/WindowsSupport.h"

namespace {

// Every module takes malloc, calloc and realloc from a C library DLL (msvcrt.dll, ucrtbase.dll
// or a debug one) through its import table, so the allocator's entry points are watched by
// pointing those imports at wrappers that call the library's own function and note a refusal.
// A wrapper serves one C library: its slot holds that library's function.
constexpr std::size_t kSlots = 8;

using TMalloc = void*(__cdecl*)(size_t);
using TCalloc = void*(__cdecl*)(size_t, size_t);
using TRealloc = void*(__cdecl*)(void*, size_t);

std::array<std::atomic<TMalloc>, kSlots> MallocOf{};
std::array<std::atomic<TCalloc>, kSlots> CallocOf{};
std::array<std::atomic<TRealloc>, kSlots> ReallocOf{};

template <int Slot>
void* __cdecl WatchedMalloc(size_t size)
{
    void* block = MallocOf[Slot].load(std::memory_order_relaxed)(size);
    if (block == nullptr && size != 0)
        NoteAllocationRefusal();
    return block;
}

template <int Slot>
void* __cdecl WatchedCalloc(size_t count, size_t size)
{
    void* block = CallocOf[Slot].load(std::memory_order_relaxed)(count, size);
    if (block == nullptr && count != 0 && size != 0)
        NoteAllocationRefusal();
    return block;
}

template <int Slot>
void* __cdecl WatchedRealloc(void* old, size_t size)
{
    void* block = ReallocOf[Slot].load(std::memory_order_relaxed)(old, size);
    if (block == nullptr && size != 0)
        NoteAllocationRefusal();
    return block;
}

template <int... Slots>
constexpr std::array<TMalloc, kSlots> MallocWrappers(std::integer_sequence<int, Slots...>)
{
    return {&WatchedMalloc<Slots>...};
}
template <int... Slots>
constexpr std::array<TCalloc, kSlots> CallocWrappers(std::integer_sequence<int, Slots...>)
{
    return {&WatchedCalloc<Slots>...};
}
template <int... Slots>
constexpr std::array<TRealloc, kSlots> ReallocWrappers(std::integer_sequence<int, Slots...>)
{
    return {&WatchedRealloc<Slots>...};
}

constexpr std::array<TMalloc, kSlots> kMallocWrappers = MallocWrappers(std::make_integer_sequence<int, int{kSlots}>());
constexpr std::array<TCalloc, kSlots> kCallocWrappers = CallocWrappers(std::make_integer_sequence<int, int{kSlots}>());
constexpr std::array<TRealloc, kSlots> kReallocWrappers =
    ReallocWrappers(std::make_integer_sequence<int, int{kSlots}>());

// The wrapper to put in place of an import of the function; null for an import that already
// is a wrapper, or when every slot serves another C library.
template <typename F>
F WrapperFor(F original, std::array<std::atomic<F>, kSlots>& originals, const std::array<F, kSlots>& wrappers)
{
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        if (wrappers[slot] == original)
            return nullptr;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        F held = originals[slot].load();
        if (held == original)
            return wrappers[slot];
        if (held == nullptr) {
            originals[slot].store(original);
            return wrappers[slot];
        }
    }
    return nullptr;
}

// Writes one import table entry, whatever the protection of its page.
void Replace(ULONG_PTR* entry, ULONG_PTR value)
{
    MEMORY_BASIC_INFORMATION page{};
    if (VirtualQuery(entry, &page, sizeof page) == 0)
        return;
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (page.Protect & writable) {
        *entry = value;
        return;
    }
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ;
    DWORD previous = 0;
    if (!VirtualProtect(entry, sizeof *entry, (page.Protect & executable) ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE,
                        &previous))
        return;
    *entry = value;
    VirtualProtect(entry, sizeof *entry, previous, &previous);
}

// Points the module's imports of malloc, calloc and realloc at their wrappers. Imports by
// ordinal and delayed imports are left as they are: C libraries export these by name.
void WatchModule(HMODULE module)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (headers->Signature != IMAGE_NT_SIGNATURE ||
        headers->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return;
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name != 0;
         ++library) {
        // Without the table of names the bound addresses cannot be told apart.
        if (library->OriginalFirstThunk == 0)
            continue;
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++entry) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const char* function = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData)->Name);
            ULONG_PTR wrapper = 0;
            if (std::strcmp(function, "malloc") == 0)
                wrapper = reinterpret_cast<ULONG_PTR>(
                    WrapperFor(reinterpret_cast<TMalloc>(entry->u1.Function), MallocOf, kMallocWrappers));
            else if (std::strcmp(function, "calloc") == 0)
                wrapper = reinterpret_cast<ULONG_PTR>(
                    WrapperFor(reinterpret_cast<TCalloc>(entry->u1.Function), CallocOf, kCallocWrappers));
            else if (std::strcmp(function, "realloc") == 0)
                wrapper = reinterpret_cast<ULONG_PTR>(
                    WrapperFor(reinterpret_cast<TRealloc>(entry->u1.Function), ReallocOf, kReallocWrappers));
            if (wrapper != 0)
                Replace(&entry->u1.Function, wrapper);
        }
    }
}

std::mutex WatchLock;

// The program's own allocations are watched from its start, as on Linux, where the wrappers
// are linked in.
const bool kProgramWatched = (WatchAllocationsOfEveryModule(), true);

}  // namespace

void WatchAllocationsOfEveryModule()
{
    const std::lock_guard<std::mutex> lock(WatchLock);
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    for (;;) {
        const DWORD size = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModules(GetCurrentProcess(), modules.data(), size, &needed)) {
            // The program itself at least.
            modules.assign(1, GetModuleHandleW(nullptr));
            needed = sizeof(HMODULE);
            break;
        }
        if (needed <= size)
            break;
        modules.resize(needed / sizeof(HMODULE) + 16);
    }
    modules.resize(needed / sizeof(HMODULE));
    for (HMODULE module : modules)
        WatchModule(module);
}

int64_t CommitCharge(void* process)
{
    // What the job's memory limit counts. (PagefileUsage is the same figure as PrivateUsage on
    // Windows; Wine fills only the former, with the memory touched.)
    PROCESS_MEMORY_COUNTERS counters{};
    return GetProcessMemoryInfo(process, &counters, sizeof counters) ? static_cast<int64_t>(counters.PagefileUsage)
                                                                     : -1;
}

int64_t ProcessDataBytes(int64_t processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return -1;
    const int64_t bytes = CommitCharge(process);
    CloseHandle(process);
    return bytes;
}

uint64_t MachineMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void LimitProcessData(uint64_t bytes)
{
    // A job of its own, inside any job the program put it in (jobs nest since Windows 8). The
    // system then refuses every commit beyond the limit, which the wrappers see as a refusal.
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
    return true;
}
