#include "engine/MemoryLimit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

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

}  // namespace

bool MemoryLimitsSupported()
{
    return AllocationWatchSupported();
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
    return MemoryLimitFor(MachineMemoryBytes(), workers);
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
