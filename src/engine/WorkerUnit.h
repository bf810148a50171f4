// One unit of work as a worker runs it (a validator's chunk, or one benchmark) and the one wait
// for units' frames: every deadline, every read of a result pipe and every way a unit can end
// in failure is handled here, for validation and benchmarks alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/WorkerProcess.h"
#include "framework/RunSource.h"
#include "framework/ZentakChallengeUnit.h"

using TUnitClock = std::chrono::steady_clock;

// What a unit's worker sent of it: the fields of its Done frame and every message or finding
// before it.
struct TUnitResult {
    std::vector<std::string> Messages;
    std::vector<TNumberedFinding> Findings;
    bool Verdict = false;
    bool Completed = false;
    bool EscapedAbort = false;
    double Score = -1.0;
};

enum class TUnitOutcome : uint8_t { Running, Done, Failed };

struct TRunningUnit {
    TWorkerProcess* Worker = nullptr;
    TUnitClock::time_point Deadline;
    int32_t TimeLimitSeconds = 0;
    // The worker's memory limit in MiB (0: none) and its data size when the unit began.
    int32_t MemoryLimitMB = 0;
    int64_t DataAtStart = -1;
    // An allocation of the unit was refused: the worker ends at once.
    bool ReachedMemoryLimit = false;
    TUnitOutcome Outcome = TUnitOutcome::Running;
    TUnitResult Result;
    // What a Fatal frame said: the cause if the worker then ends.
    std::string Fatal;
    // Why the unit failed; its worker has been ended then.
    std::string Failure;
};

// Sends the request to the worker; from now on the unit runs for at most the time limit. A
// worker that cannot take the request has ended: the next wait tells how. With a memory limit
// the worker's size is taken first, to judge its growth when the unit is done.
TRunningUnit StartUnit(TWorkerProcess& worker, TFrameWriter& request, int32_t timeLimitSeconds,
                       int32_t memoryLimitMB = 0);

// Waits until frames arrive for one of the running units, the nearest deadline passes or the
// wait is over, whichever comes first, and takes in what arrived. A unit whose Done frame came
// is Done. One whose worker ended, whose pipe carried anything but its frames, or whose
// deadline passed is Failed with the cause, and its worker is ended. So is one in which the
// worker reached its memory limit (a refused allocation) or grew by more than the margin,
// done or not: the cause names the limit. The others keep Running.
void AwaitUnitFrames(const std::vector<TRunningUnit*>& units, std::chrono::milliseconds wait);

// A failed unit's result: what it sent before, one more message "Worker process ended in
// <what> <number>: <cause>", no verdict, not completed, no score.
void TakeFailure(TRunningUnit& unit, const char* what, int32_t number);

// The replay of one run through the manager's callback: every message is passed on, as the
// worker passed it on; the manager's abort at the cap is kept for the end, as the guarded runner
// would have met it. True when the manager aborted.
bool ReplayMessages(const std::vector<std::string>& messages, TZentakChallengeCallback& callback);
