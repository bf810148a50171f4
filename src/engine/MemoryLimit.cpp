#include "engine/MemoryLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/WorkerProtocol.h"
#include "platform/ChildProcess.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int32_t kLargestDefaultMB = 2048;

// Set in a worker at the start of each unit; the first refusal takes it and reports.
std::atomic<bool> ReportNextRefusal{false};
bool IsWorker = false;

// The exit code of a worker that ended at its memory limit.
constexpr int kExitOutOfMemory = 72;

// Runs inside the allocator's caller, perhaps with the heap in any state: the frame is laid
// out by hand and written with one plain write alone. A worker's unit fails at its first
// refusal whatever follows, so the worker ends there: a routine that goes on after a null
// block (through it, or asking again and again) would only spend time.
void OnRefusal()
{
    if (!IsWorker || !ReportNextRefusal.exchange(false))
        return;
    constexpr uint32_t frameLength = 1;
    char frame[4 + frameLength];
    std::memcpy(frame, &frameLength, 4);
    frame[4] = static_cast<char>(TFrameKind::OutOfMemory);
    WriteAll(ParentResultChannel(), frame, sizeof frame);
    ExitProcessNow(kExitOutOfMemory);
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

bool MemoryLimitsSupported()
{
    return AllocationWatchSupported();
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

void ApplyWorkerMemoryLimit(int32_t limitMB)
{
    IsWorker = true;
    SetAllocationRefusalHandler(&OnRefusal);
    if (!MemoryLimitsSupported() || limitMB <= 0)
        return;
    LimitProcessData(static_cast<uint64_t>(limitMB) * kMiB);
}

void BeginWorkerUnitMemoryWatch()
{
    ReportNextRefusal.store(true);
}

std::string OutOfMemoryCause(int32_t limitMB)
{
    return "out of memory (limit " + std::to_string(limitMB) + " MB per worker)";
}
