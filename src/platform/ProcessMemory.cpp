/*
 * Works out the memory available to this process, reads a process's data size, caps this process's
 * own and notes refused allocations. MachineMemoryBytes hands the real roots to
 * PhysicalMemoryBytes, which reads MemTotal and lets SmallestGroupLimit gather a lower control
 * group limit. Independently of that path, the allocator functions defined here take the place of
 * the C library's and call NoteAllocationRefusal when a request fails.
 */
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "platform/AllocationRefusals.h"
#include "platform/Exceptions.h"

namespace {

// The first number of a file ("max" and the like give nothing).
bool ReadNumber(const std::string& fileName, uint64_t& value)
{
    std::ifstream file(fileName);
    std::string word;
    if (!(file >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Only digits get this far: strtoull alone would turn "max" into 0. A number too large
    // saturates at the top of the range.
    value = std::strtoull(word.c_str(), nullptr, 10);
    return true;
}

// The smallest limit in the file of the group and of every group above it, up to the root.
void SmallestGroupLimit(const std::string& root, std::string path, const char* file, uint64_t& smallest)
{
    // For "/a/b" this reads the file under /a/b, then /a, then the root itself. In smallest, 0
    // means no limit found yet.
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
// Reached by these names because a plain malloc call would re-enter the replacement below.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) noexcept
{
    void* block = __libc_malloc(size);
    if (block == nullptr && size != 0)
        NoteAllocationRefusal();
    return block;
}

void* calloc(size_t count, size_t size) noexcept
{
    void* block = __libc_calloc(count, size);
    // A count times size that overflows also comes back null, and is noted as a refusal.
    if (block == nullptr && count != 0 && size != 0)
        NoteAllocationRefusal();
    return block;
}

void* realloc(void* old, size_t size) noexcept
{
    void* block = __libc_realloc(old, size);
    // Null for size 0 can mean the block was freed; after a real refusal the old block stays
    // valid.
    if (block == nullptr && size != 0)
        NoteAllocationRefusal();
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

int64_t ProcessDataBytes(int64_t processId)
{
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    // The value is in kB after the seven characters of the label: "VmData: 2048 kB" gives 2097152.
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0)
            return std::strtoll(line.c_str() + 7, nullptr, 10) * 1024;
    return -1;
}

void LimitProcessData(uint64_t bytes)
{
    static_assert(sizeof(rlim_t) == sizeof(uint64_t), "a limit of 4 GiB or more must not wrap");
    // Soft and hard limit are set together, so an unprivileged process cannot raise its limit
    // again.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(RLIMIT_DATA, &limit) != 0)
        RaiseLastOSError("setrlimit");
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
            // Drops the unit left on the line, so that the next read starts at a key.
            meminfo.ignore(1 << 20, '\n');
        }
    }
    uint64_t group = 0;
    std::ifstream cgroups(procRoot + "/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        // "hierarchy:controllers:path"; v2 has no controllers.
        const size_t first = line.find(':');
        // "5:cpu,memory:/a" splits into controllers "cpu,memory" and path "/a"; "0::/a" leaves the
        // controllers empty.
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
    // A group limit above the installed memory changes nothing; without a MemTotal the group limit
    // stands alone.
    if (group != 0 && (physical == 0 || group < physical))
        physical = group;
    return physical;
}

uint64_t MachineMemoryBytes()
{
    return PhysicalMemoryBytes("/proc", "/sys/fs/cgroup");
}
