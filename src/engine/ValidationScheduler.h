// The validation request in worker processes. The request is cut into units (function,
// validator, chunk) that run side by side on up to Jobs workers; the manager then takes each
// validator's run, merged from its chunks, in the request's order.
//
// Order: a validator that is not cut into chunks is quick, or cannot be cut; the long sweeps
// are cut. A function's cut validators wait until its quick validators before them have passed,
// so that a failing routine never runs its long sweeps. Among the units that are ready, the
// longest goes first: a unit is taken as its validator's share (one of its chunks), so whole
// validators start before chunks, and the finest chunks of the longest sweeps make the tail.
// Ties go validator by validator over all functions, which finds failing routines early. The
// requests of one command are planned together, in one order.
//
// What a unit gives depends only on its function, validator and chunk, and a merge reads only
// the chunks up to where the serial run would have stopped: the order of dispatch changes when
// results arrive, never what the manager receives.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineSettings.h"
#include "engine/WorkerPool.h"
#include "engine/WorkerUnit.h"
#include "framework/RunSource.h"

// One validator's run put together from its chunks, in order, up to the first chunk that did
// not run to its end, or to the message cap: the serial run would not have gone past that point.
struct TMergedRun {
    std::vector<std::string> Messages;
    bool Verdict = true;
    bool EscapedAbort = false;
    // The chunk after which the run stopped, if it did; later chunks no longer matter.
    std::optional<size_t> StoppedAfter;
};

class TValidationScheduler {
public:
    explicit TValidationScheduler(const TEngineSettings& settings);
    ~TValidationScheduler();
    TValidationScheduler(const TValidationScheduler&) = delete;
    TValidationScheduler& operator=(const TValidationScheduler&) = delete;

    // Cuts the requests into units and puts them all in one order, so that the units of later
    // requests fill the workers while the last units of an earlier one run; no worker starts yet.
    void Plan(const std::vector<TValidationRequest>& requests);
    // The manager's next request: the next planned one when it is that, else planned afresh on
    // its own. Its units are the ones whose runs the manager now takes and whose progress it sees.
    void Begin(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions);
    // The manager is done with its request: the workers go on with the planned requests after
    // it, or end when there are none.
    void Finish();
    // The function's place in the manager's request; none when it is not part of it.
    std::optional<size_t> FunctionIndex(const TZentakChallenge* challenge,
                                        const TZentakChallengeFunction* function) const;
    // The validator's run, once every chunk of it that matters has settled.
    std::optional<TMergedRun> MergedRun(size_t function, size_t validator) const;
    // One round: ready units to idle workers, one wait for frames, the units that ended settled,
    // and the settled units of the manager's request reported as its progress.
    void Step(TZentakChallengeCallback& callback, std::chrono::milliseconds wait);
    // The settled units of the manager's request as its progress, when they changed: also a
    // request whose units all ran ahead shows its end.
    void ReportSettledUnits(TZentakChallengeCallback& callback);
    // Ends every worker and forgets every request.
    void End();

    // The units in the order they are dispatched when every one is ready: request, function
    // index in it, validator, chunk. For tests of the order.
    struct TPlannedUnit {
        size_t Request;
        size_t Function;
        size_t Validator;
        size_t Chunk;
    };
    std::vector<TPlannedUnit> DispatchOrder() const;

private:
    enum class TUnitState : uint8_t { Waiting, Ready, Running, Finished, Cancelled };
    struct TUnit {
        // The function's place among the functions of all planned requests.
        size_t Function = 0;
        size_t Validator = 0;
        size_t Chunk = 0;
        size_t Chunks = 1;
        TUnitState State = TUnitState::Waiting;
        TUnitResult Result;
    };
    struct TPlannedRequest {
        TValidationRequest Request;
        // Its functions' places among all planned functions start here.
        size_t FirstFunction = 0;
        size_t Units = 0;
        size_t SettledUnits = 0;
    };

    void Dispatch();
    // The first ready unit in dispatch order; none when none is.
    std::optional<size_t> NextReadyUnit() const;
    void Collect(std::chrono::milliseconds wait);
    void Settle(size_t slot, TUnitResult result);
    // Once a validator's run is merged: a pass may make the function's cut validators ready;
    // what comes after a stop or after a failure is cancelled.
    void TakeMergedRun(size_t function, size_t validator);
    void ReleaseCutValidators(size_t function);
    void Cancel(size_t unit);
    void CountSettled(const TUnit& unit);
    size_t FirstUnit(size_t function, size_t validator) const { return FFirstUnit[function][validator]; }
    TZentakChallenge* ChallengeOf(size_t function) const { return FRequests[FRequestOf[function]].Request.Challenge; }

    TEngineSettings FSettings;
    std::vector<TPlannedRequest> FRequests;
    // The request the manager runs; none before the first.
    std::optional<size_t> FCurrent;
    // Of every planned function: the function and its request.
    std::vector<TZentakChallengeFunction*> FFunctions;
    std::vector<size_t> FRequestOf;
    std::vector<TUnit> FUnits;
    // FFirstUnit[function][validator]: the unit of its first chunk; the others follow it.
    std::vector<std::vector<size_t>> FFirstUnit;
    // FPassed[function][validator]: its merged run passed.
    std::vector<std::vector<bool>> FPassed;
    std::vector<size_t> FOrder;
    std::unique_ptr<TWorkerPool> FWorkers;
    // Of each of its slots: the unit it runs, if any.
    std::vector<std::optional<size_t>> FSlotUnit;
    std::optional<size_t> FReportedProgress;
};
