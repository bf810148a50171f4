// The workers of one kind of request, slot by slot: a slot's worker is started when a unit
// needs it and replaced once it has ended, a unit is handed to it and its frames collected in
// the engine's one wait. Workers outlive their units, so that a request of many units (and the
// next request) pays no start-up per unit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/EngineSettings.h"
#include "engine/WorkerUnit.h"

class TWorkerProcess;

class TWorkerPool {
public:
    // Called with every worker the pool starts, before it gets its first unit.
    using TStartHook = std::function<void(TWorkerProcess&)>;

    explicit TWorkerPool(const TEngineSettings& settings, TStartHook onStart = nullptr);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The slots: at least one. Fewer ends the workers of the slots dropped.
    void SetSize(size_t slots);
    size_t Size() const { return FSlots.size(); }
    // The slot runs a unit (also one that has ended and is not yet taken).
    bool Busy(size_t slot) const { return FSlots[slot].Busy; }
    bool AnyBusy() const;
    // Gives each of the slots that has no worker, or one that has ended, a fresh one. They are
    // all started before any is waited for, so that units handed to several slots at once wait
    // for one start-up rather than one after the other. A worker that cannot be started raises
    // EOSError (TWorkerProcess::StartMany); those slots are left without a worker then.
    void StartWorkers(const std::vector<size_t>& slots);
    // Hands the request to the slot's worker, a fresh one where it has none or it has ended; the
    // unit runs from now on for at most the time limit (StartUnit), under the settings' memory
    // limit.
    void Start(size_t slot, TFrameWriter& request, int32_t timeLimitSeconds);
    // One wait for the frames of every running unit (AwaitUnitFrames).
    void Await(std::chrono::milliseconds wait);
    // The slot's unit: Running, or ended (Done or Failed) until taken.
    TRunningUnit& Unit(size_t slot) { return FSlots[slot].Running; }
    // Takes an ended unit off its slot, which is idle again; its worker stays unless it ended.
    TRunningUnit Take(size_t slot);
    // The slot's unit no longer matters: its worker is ended, the slot idle.
    void Cancel(size_t slot);
    // The process id of the slot's worker; -1 when none runs.
    int64_t WorkerPid(size_t slot) const;
    // Ends every worker; every slot is idle.
    void End();

private:
    struct TSlot {
        std::unique_ptr<TWorkerProcess> Worker;
        bool Busy = false;
        TRunningUnit Running;
    };

    TEngineSettings FSettings;
    TStartHook FOnStart;
    std::vector<TSlot> FSlots;
};
