/*
 * Two process-wide atomics hold the refusal count and an optional handler; a refusal is counted
 * before the handler runs, so a handler that reads the total finds its own refusal included.
 */
#include "platform/AllocationRefusals.h"

#include <atomic>

#include "platform/ProcessMemory.h"

namespace {

std::atomic<uint64_t> Refusals{0};
std::atomic<void (*)()> RefusalHandler{nullptr};

}  // namespace

void NoteAllocationRefusal()
{
    Refusals.fetch_add(1, std::memory_order_relaxed);
    if (void (*handler)() = RefusalHandler.load(std::memory_order_relaxed))
        handler();
}

uint64_t RefusedAllocations()
{
    return Refusals.load(std::memory_order_relaxed);
}

void SetAllocationRefusalHandler(void (*handler)())
{
    RefusalHandler.store(handler);
}
