/*
 * Keeps a row of slots, each pairing a worker process with the unit it runs. Start makes sure the
 * slot has a live worker, hands it the request and marks the slot busy; Await then gathers frames
 * for the running units until the caller finds one ended and calls Take. Start does not look at
 * Busy itself, so the caller has to pick an idle slot.
 */
#include "engine/WorkerPool.h"

#include <algorithm>
#include <utility>

#include "engine/WorkerProcess.h"
#include "engine/WorkerProtocol.h"

TWorkerPool::TWorkerPool(const TEngineSettings& settings, TStartHook onStart)
    : FSettings(settings), FOnStart(std::move(onStart)), FSlots(1)
{}

TWorkerPool::~TWorkerPool() = default;

void TWorkerPool::SetSize(size_t slots)
{
    FSlots.resize(std::max<size_t>(1, slots));
}

bool TWorkerPool::AnyBusy() const
{
    return std::any_of(FSlots.begin(), FSlots.end(), [](const TSlot& slot) { return slot.Busy; });
}

void TWorkerPool::StartWorkers(const std::vector<size_t>& slots)
{
    std::vector<size_t> fresh;
    for (const size_t slot : slots) {
        TSlot& s = FSlots[slot];
        if (!s.Worker || s.Worker->Ended()) {
            s.Worker.reset();
            fresh.push_back(slot);
        }
    }
    if (fresh.empty())
        return;
    std::vector<std::unique_ptr<TWorkerProcess>> started =
        TWorkerProcess::StartMany(FSettings.WorkerExecutable, WorkerArguments(FSettings), fresh.size());
    // The workers come in the order of fresh. With slots 0, 2 and 3 asked for and 2 still alive,
    // fresh is {0, 3} and started[1] goes to slot 3.
    for (size_t k = 0; k < fresh.size(); ++k) {
        TSlot& s = FSlots[fresh[k]];
        s.Worker = std::move(started[k]);
        if (FOnStart)
            FOnStart(*s.Worker);
    }
}

void TWorkerPool::Start(size_t slot, TFrameWriter& request, int32_t timeLimitSeconds)
{
    StartWorkers({slot});
    TSlot& s = FSlots[slot];
    s.Running = StartUnit(*s.Worker, request, timeLimitSeconds, FSettings.MemoryLimitMB);
    s.Busy = true;
}

void TWorkerPool::Await(std::chrono::milliseconds wait)
{
    // These pointers lead into FSlots, so the slots must not be resized during the wait.
    std::vector<TRunningUnit*> running;
    for (TSlot& slot : FSlots)
        if (slot.Busy && slot.Running.Outcome == TUnitOutcome::Running)
            running.push_back(&slot.Running);
    AwaitUnitFrames(running, wait);
}

TRunningUnit TWorkerPool::Take(size_t slot)
{
    TSlot& s = FSlots[slot];
    s.Busy = false;
    return std::move(s.Running);
}

void TWorkerPool::Cancel(size_t slot)
{
    TSlot& s = FSlots[slot];
    // Without ending the worker, late frames of the dropped unit could be read as those of the
    // slot's next one.
    s.Worker.reset();
    s.Busy = false;
    s.Running = TRunningUnit();
}

int64_t TWorkerPool::WorkerPid(size_t slot) const
{
    const TSlot& s = FSlots[slot];
    return s.Worker && !s.Worker->Ended() ? s.Worker->Pid() : -1;
}

void TWorkerPool::End()
{
    for (TSlot& slot : FSlots) {
        slot.Worker.reset();
        slot.Busy = false;
        slot.Running = TRunningUnit();
    }
}
