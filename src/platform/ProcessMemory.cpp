#include "platform/ProcessMemory.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "platform/Exceptions.h"

namespace {

std::atomic<uint64_t> Refusals{0};
std::atomic<void (*)()> RefusalHandler{nullptr};

[[maybe_unused]] void NoteRefusal()
{
    Refusals.fetch_add(1, std::memory_order_relaxed);
    if (void (*handler)() = RefusalHandler.load(std::memory_order_relaxed))
        handler();
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// The allocator's entry points, passed on to the C library's own: only a refusal is noted. The
// memory is the C library's throughout, so free and everything else stay its own.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) noexcept
{
    void* block = __libc_malloc(size);
    if (block == nullptr && size != 0)
        NoteRefusal();
    return block;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    if (block == nullptr && count != 0 && size != 0)
        NoteRefusal();
    return block;
}

void* realloc(void* old, size_t size) noexcept
{
    void* block = __libc_realloc(old, size);
    if (block == nullptr && size != 0)
        NoteRefusal();
    return block;
}
}
#endif

bool AllocationWatchSupported()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

uint64_t RefusedAllocations()
{
    return Refusals.load(std::memory_order_relaxed);
}

void SetAllocationRefusalHandler(void (*handler)())
{
    RefusalHandler.store(handler);
}

int64_t ProcessDataBytes(int64_t processId)
{
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0)
            return std::strtoll(line.c_str() + 7, nullptr, 10) * 1024;
    return -1;
}

void LimitProcessData(uint64_t bytes)
{
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(RLIMIT_DATA, &limit) != 0)
        RaiseLastOSError("setrlimit");
}
