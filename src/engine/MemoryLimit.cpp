#include "engine/MemoryLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/WorkerProtocol.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int32_t kLargestDefaultMB = 2048;

std::atomic<uint64_t> Refusals{0};
// Set in a worker at the start of each unit; the first refusal takes it and reports.
std::atomic<bool> ReportNextRefusal{false};
bool IsWorker = false;

// The exit code of a worker that ended at its memory limit.
constexpr int kExitOutOfMemory = 72;

// Runs inside the allocator's caller, perhaps with the heap in any state: the frame is laid
// out by hand and written with write(2) alone. A worker's unit fails at its first refusal
// whatever follows, so the worker ends there: a routine that goes on after a null block
// (through it, or asking again and again) would only spend time.
void NoteRefusal()
{
    Refusals.fetch_add(1, std::memory_order_relaxed);
    if (!IsWorker || !ReportNextRefusal.exchange(false))
        return;
    constexpr uint32_t frameLength = 1;
    char frame[4 + frameLength];
    std::memcpy(frame, &frameLength, 4);
    frame[4] = static_cast<char>(TFrameKind::OutOfMemory);
    ssize_t ignored = write(kWorkerResultFd, frame, sizeof frame);
    (void)ignored;
    _exit(kExitOutOfMemory);
}

// The first number of a file ("max" and the like give nothing).
bool ReadNumber(const std::string& fileName, uint64_t& value)
{
    std::ifstream file(fileName);
    std::string word;
    if (!(file >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoull(word.c_str(), nullptr, 10);
    return true;
}

// The smallest limit in the file of the group and of every group above it, up to the root.
void SmallestGroupLimit(const std::string& root, std::string path, const char* file, uint64_t& smallest)
{
    for (;;) {
        uint64_t limit = 0;
        if (ReadNumber(root + path + "/" + file, limit) && limit > 0)
            smallest = smallest == 0 ? limit : std::min(smallest, limit);
        if (path.empty() || path == "/")
            return;
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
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

bool MemoryLimitsSupported()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

uint64_t PhysicalMemoryBytes(const std::string& procRoot, const std::string& cgroupRoot)
{
    uint64_t physical = 0;
    {
        std::ifstream meminfo(procRoot + "/meminfo");
        std::string key;
        uint64_t kB = 0;
        while (meminfo >> key >> kB) {
            if (key == "MemTotal:") {
                physical = kB * 1024;
                break;
            }
            meminfo.ignore(1 << 20, '\n');
        }
    }
    uint64_t group = 0;
    std::ifstream cgroups(procRoot + "/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        // "hierarchy:controllers:path"; v2 has no controllers.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // Beside v1 hierarchies, the v2 one is mounted apart ("hybrid" systems).
            const bool apart = !std::ifstream(cgroupRoot + "/cgroup.controllers") &&
                std::ifstream(cgroupRoot + "/unified/cgroup.controllers");
            SmallestGroupLimit(apart ? cgroupRoot + "/unified" : cgroupRoot, path, "memory.max", group);
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            SmallestGroupLimit(cgroupRoot + "/memory", path, "memory.limit_in_bytes", group);
    }
    if (group != 0 && (physical == 0 || group < physical))
        physical = group;
    return physical;
}

int32_t MemoryLimitFor(uint64_t physicalBytes, int32_t workers)
{
    if (physicalBytes == 0)
        return kLargestDefaultMB;
    const uint64_t share = physicalBytes / 2 / static_cast<uint64_t>(std::max(1, workers)) / kMiB;
    return static_cast<int32_t>(std::clamp<uint64_t>(share, 1, kLargestDefaultMB));
}

int32_t DefaultMemoryLimitMB(int32_t workers)
{
    return MemoryLimitFor(PhysicalMemoryBytes(), workers);
}

int64_t ProcessDataBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0)
            return std::strtoll(line.c_str() + 7, nullptr, 10) * 1024;
    return -1;
}

void ApplyWorkerMemoryLimit(int32_t limitMB)
{
    IsWorker = true;
    if (!MemoryLimitsSupported() || limitMB <= 0)
        return;
    const rlimit limit{static_cast<rlim_t>(limitMB) * kMiB, static_cast<rlim_t>(limitMB) * kMiB};
    if (setrlimit(RLIMIT_DATA, &limit) != 0)
        RaiseLastOSError("setrlimit");
}

void BeginWorkerUnitMemoryWatch()
{
    ReportNextRefusal.store(true);
}

uint64_t RefusedAllocations()
{
    return Refusals.load(std::memory_order_relaxed);
}

std::string OutOfMemoryCause(int32_t limitMB)
{
    return "out of memory (limit " + std::to_string(limitMB) + " MB per worker)";
}
