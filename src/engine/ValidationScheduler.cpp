/*
 * Cuts validation requests into units, runs them in worker processes and merges the chunks back
 * into one run per validator. Plan lays out all units in one flat vector, and the order, the slots
 * and the first-unit table refer to them by index, so these are rebuilt and cleared together. Step
 * drives the work: Dispatch fills free slots, Collect takes ended units, and each settled result
 * may release or cancel other units. Begin picks the request whose progress is reported and whose
 * functions FunctionIndex finds; results of later requests may already be there by then.
 */
#include "engine/ValidationScheduler.h"

#include <algorithm>

namespace {

// Messages of one run that the manager passes on before it aborts the run.
constexpr auto kRunMessageCap = static_cast<size_t>(kMaxRunMessages);

}  // namespace

TValidationScheduler::TValidationScheduler(const TEngineSettings& settings)
    : FSettings(settings), FWorkers(std::make_unique<TWorkerPool>(settings))
{}

TValidationScheduler::~TValidationScheduler() = default;

void TValidationScheduler::Plan(const std::vector<TValidationRequest>& requests)
{
    // Slots and tables hold indices into the old units, so the earlier plan and its workers must
    // be gone before new units are numbered.
    End();
    for (const TValidationRequest& request : requests) {
        TPlannedRequest planned{request, FFunctions.size(), 0, 0};
        const int32_t validators = request.Challenge->ValidatorCount();
        const size_t firstUnit = FUnits.size();
        for (TZentakChallengeFunction* function : request.Functions) {
            const size_t i = FFunctions.size();
            FFunctions.push_back(function);
            FRequestOf.push_back(FRequests.size());
            FFirstUnit.emplace_back();
            FPassed.emplace_back();
            for (int32_t j = 0; j < validators; ++j) {
                // A chunk count below 1 still gives one unit, so every validator has a first unit
                // and a result to merge.
                const auto chunks = static_cast<size_t>(std::max(1, request.Challenge->ValidatorChunkCount(j)));
                const size_t validator = FFirstUnit.back().size();
                FFirstUnit.back().push_back(FUnits.size());
                FPassed.back().push_back(false);
                // Quick validators are ready at once; cut ones wait for them.
                const TUnitState state = chunks == 1 ? TUnitState::Ready : TUnitState::Waiting;
                // The chunks of a validator lie side by side, so chunk c is always found at its
                // first unit plus c.
                for (size_t c = 0; c < chunks; ++c)
                    FUnits.push_back(TUnit{i, validator, c, chunks, state, {}});
            }
        }
        planned.Units = FUnits.size() - firstUnit;
        FRequests.push_back(std::move(planned));
    }
    // Cut validators with no quick one before them have no pass to wait for and would stay
    // waiting. With chunk counts 4, 1, 8 the first is released here, and the third waits for the
    // second.
    for (size_t i = 0; i < FFunctions.size(); ++i)
        ReleaseCutValidators(i);
    FOrder.resize(FUnits.size());
    for (size_t k = 0; k < FUnits.size(); ++k)
        FOrder[k] = k;
    // Longest first, a unit being its validator's share; then validator by validator.
    std::stable_sort(FOrder.begin(), FOrder.end(), [this](size_t a, size_t b) {
        const TUnit& x = FUnits[a];
        const TUnit& y = FUnits[b];
        // Fewer chunks mean a larger share per unit: validators of 8, 1 and 4 chunks go out as 1,
        // 4, 8. The stable sort leaves full ties in planning order, so requests, functions and
        // chunks keep their sequence.
        if (x.Chunks != y.Chunks)
            return x.Chunks < y.Chunks;
        return x.Validator < y.Validator;
    });
    FWorkers->SetSize(std::min(static_cast<size_t>(std::max(0, FSettings.Jobs)), FUnits.size()));
    FSlotUnit.assign(FWorkers->Size(), std::nullopt);
}

void TValidationScheduler::Begin(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions)
{
    const size_t next = FCurrent ? *FCurrent + 1 : 0;
    // The function list must match in content and order, since results are looked up by position
    // in it. Any mismatch replans and drops whatever the old plan had run ahead.
    if (next < FRequests.size() && FRequests[next].Request.Challenge == challenge &&
        FRequests[next].Request.Functions == functions)
        FCurrent = next;
    else {
        Plan({TValidationRequest{challenge, functions}});
        // Set after Plan, whose call of End clears it.
        FCurrent = 0;
    }
    // Forgetting the last count lets the new request report even if its count equals the one
    // reported before.
    FReportedProgress.reset();
}

void TValidationScheduler::Finish()
{
    if (!FCurrent || *FCurrent + 1 >= FRequests.size())
        End();
}

std::optional<size_t> TValidationScheduler::FunctionIndex(const TZentakChallenge* challenge,
                                                          const TZentakChallengeFunction* function) const
{
    if (!FCurrent || challenge == nullptr)
        return std::nullopt;
    const TPlannedRequest& current = FRequests[*FCurrent];
    if (challenge != current.Request.Challenge)
        return std::nullopt;
    const auto& functions = current.Request.Functions;
    const auto at = std::find(functions.begin(), functions.end(), function);
    if (at == functions.end())
        return std::nullopt;
    // Turns the position in the request into the place among all planned functions: the second
    // function of a request that starts at 3 is 4.
    return current.FirstFunction + static_cast<size_t>(at - functions.begin());
}

std::optional<TMergedRun> TValidationScheduler::MergedRun(size_t function, size_t validator) const
{
    const size_t first = FirstUnit(function, validator);
    const size_t chunks = FUnits[first].Chunks;
    TMergedRun merged;
    for (size_t c = 0; c < chunks; ++c) {
        const TUnit& unit = FUnits[first + c];
        // A cancelled chunk counts as not there, too. Chunks after a stop are not looked at,
        // because the loop has left by then.
        if (unit.State != TUnitState::Finished)
            return std::nullopt;
        merged.Messages.insert(merged.Messages.end(), unit.Result.Messages.begin(), unit.Result.Messages.end());
        merged.Verdict = merged.Verdict && unit.Result.Verdict;
        merged.EscapedAbort = merged.EscapedAbort || unit.Result.EscapedAbort;
        // A validator in one piece keeps its verdict and messages as its unit gave them. For a cut
        // one, reaching the cap exactly is already a stop and a failure.
        if (chunks > 1 && (!unit.Result.Completed || merged.Messages.size() >= kRunMessageCap)) {
            merged.Verdict = false;
            merged.StoppedAfter = c;
            break;
        }
    }
    // The last chunk taken is added whole and can carry the list past the cap.
    if (chunks > 1 && merged.Messages.size() > kRunMessageCap)
        merged.Messages.resize(kRunMessageCap);
    return merged;
}

void TValidationScheduler::Step(TZentakChallengeCallback& callback, std::chrono::milliseconds wait)
{
    // Units that Collect makes ready go out in the next round, as dispatching comes first.
    Dispatch();
    Collect(wait);
    ReportSettledUnits(callback);
}

void TValidationScheduler::End()
{
    FWorkers->End();
    FSlotUnit.assign(FWorkers->Size(), std::nullopt);
    FUnits.clear();
    FFirstUnit.clear();
    FPassed.clear();
    FOrder.clear();
    FFunctions.clear();
    FRequestOf.clear();
    FRequests.clear();
    FCurrent.reset();
}

std::vector<TValidationScheduler::TPlannedUnit> TValidationScheduler::DispatchOrder() const
{
    std::vector<TPlannedUnit> order;
    for (const size_t index : FOrder) {
        const TUnit& unit = FUnits[index];
        const size_t request = FRequestOf[unit.Function];
        // The function's place among all planned ones is turned back into its index within its own
        // request.
        order.push_back(
            TPlannedUnit{request, unit.Function - FRequests[request].FirstFunction, unit.Validator, unit.Chunk});
    }
    return order;
}

std::optional<size_t> TValidationScheduler::NextReadyUnit() const
{
    for (const size_t index : FOrder)
        if (FUnits[index].State == TUnitState::Ready)
            return index;
    return std::nullopt;
}

void TValidationScheduler::Dispatch()
{
    std::vector<size_t> slots;
    for (size_t slot = 0; slot < FSlotUnit.size(); ++slot) {
        if (FSlotUnit[slot])
            continue;
        const std::optional<size_t> index = NextReadyUnit();
        if (!index)
            break;
        // Marked at once, so that the search for the next slot finds a different unit.
        FUnits[*index].State = TUnitState::Running;
        FSlotUnit[slot] = index;
        slots.push_back(slot);
    }
    // The slots' workers start together before any unit is handed out; if one cannot start, no
    // unit has gone out and they all stay ready.
    try {
        FWorkers->StartWorkers(slots);
    } catch (...) {
        for (const size_t slot : slots) {
            // Both the state and the slot are put back before the exception goes on, so a later
            // round can hand out the same units.
            FUnits[*FSlotUnit[slot]].State = TUnitState::Ready;
            FSlotUnit[slot].reset();
        }
        throw;
    }
    for (const size_t slot : slots) {
        const TUnit& unit = FUnits[*FSlotUnit[slot]];
        // The frame's fields are 32-bit; a challenge's validators and chunks are counted in int32_t.
        TFrameWriter request(TFrameKind::Validate);
        request.Add(ChallengeOf(unit.Function)->ClassName())
            .Add(FFunctions[unit.Function]->Name)
            .Add(static_cast<int32_t>(unit.Validator))
            .Add(static_cast<int32_t>(unit.Chunk))
            .Add(static_cast<int32_t>(unit.Chunks));
        FWorkers->Start(slot, request, FSettings.TimeLimitSeconds);
    }
}

void TValidationScheduler::Collect(std::chrono::milliseconds wait)
{
    FWorkers->Await(wait);
    for (size_t slot = 0; slot < FSlotUnit.size(); ++slot) {
        // A unit that an earlier slot's result made pointless has been cancelled already.
        if (!FSlotUnit[slot] || FWorkers->Unit(slot).Outcome == TUnitOutcome::Running)
            continue;
        TRunningUnit running = FWorkers->Take(slot);
        if (running.Outcome == TUnitOutcome::Failed)
            TakeFailure(running, "validator", static_cast<int32_t>(FUnits[*FSlotUnit[slot]].Validator + 1));
        // A failed unit is settled like any other, so its slot is freed and its validator can
        // still be merged.
        Settle(slot, std::move(running.Result));
    }
}

void TValidationScheduler::Settle(size_t slot, TUnitResult result)
{
    TUnit& unit = FUnits[*FSlotUnit[slot]];
    FSlotUnit[slot].reset();
    unit.Result = std::move(result);
    // The state must be set before the merge is tried, which reads finished chunks only.
    unit.State = TUnitState::Finished;
    CountSettled(unit);
    TakeMergedRun(unit.Function, unit.Validator);
}

void TValidationScheduler::TakeMergedRun(size_t function, size_t validator)
{
    const std::optional<TMergedRun> merged = MergedRun(function, validator);
    // Chunks may end in any order: if chunk 2 ends before chunk 0, nothing is decided until the
    // chunks before it are finished.
    if (!merged)
        return;
    const size_t first = FirstUnit(function, validator);
    const size_t chunks = FUnits[first].Chunks;
    // With 8 chunks and a stop after chunk 2, chunks 3 to 7 are cancelled; without a stop the loop
    // does nothing.
    for (size_t c = merged->StoppedAfter ? *merged->StoppedAfter + 1 : chunks; c < chunks; ++c)
        Cancel(first + c);
    if (merged->Verdict) {
        // Recorded first, because the release reads it.
        FPassed[function][validator] = true;
        ReleaseCutValidators(function);
        return;
    }
    // The function's validation ends here: nothing after this validator matters.
    const auto& validators = FFirstUnit[function];
    // Validators before the failed one go on, since their runs come earlier in the order and are
    // still wanted.
    for (size_t j = validator + 1; j < validators.size(); ++j)
        for (size_t c = 0; c < FUnits[validators[j]].Chunks; ++c)
            Cancel(validators[j] + c);
}

void TValidationScheduler::ReleaseCutValidators(size_t function)
{
    const auto& validators = FFirstUnit[function];
    const auto& passed = FPassed[function];
    bool quickBeforePassed = true;
    for (size_t j = 0; j < validators.size(); ++j) {
        TUnit& first = FUnits[validators[j]];
        if (first.Chunks == 1) {
            // Only quick validators count here; a cut one never holds back those after it. With
            // chunk counts 1, 4, 1, 8, a pass of the first releases the second, while the fourth
            // also needs the third.
            quickBeforePassed = quickBeforePassed && passed[j];
            continue;
        }
        if (!quickBeforePassed)
            return;
        for (size_t c = 0; c < first.Chunks; ++c) {
            TUnit& unit = FUnits[validators[j] + c];
            // This runs again after each pass, so units already running, finished or cancelled
            // must keep their state.
            if (unit.State == TUnitState::Waiting)
                unit.State = TUnitState::Ready;
        }
    }
}

void TValidationScheduler::Cancel(size_t index)
{
    TUnit& unit = FUnits[index];
    if (unit.State == TUnitState::Running)
        for (size_t slot = 0; slot < FSlotUnit.size(); ++slot)
            if (FSlotUnit[slot] == index) {
                FWorkers->Cancel(slot);
                // Emptying the slot makes Collect pass over it and lets the next Dispatch fill it.
                FSlotUnit[slot].reset();
            }
    // Finished and already cancelled units are left alone, which makes repeated calls harmless and
    // keeps a unit from being counted twice.
    if (unit.State == TUnitState::Waiting || unit.State == TUnitState::Ready || unit.State == TUnitState::Running) {
        unit.State = TUnitState::Cancelled;
        CountSettled(unit);
    }
}

void TValidationScheduler::CountSettled(const TUnit& unit)
{
    ++FRequests[FRequestOf[unit.Function]].SettledUnits;
}

void TValidationScheduler::ReportSettledUnits(TZentakChallengeCallback& callback)
{
    // Progress of a request in workers: its units settled of all its units.
    if (!FCurrent)
        return;
    const TPlannedRequest& current = FRequests[*FCurrent];
    // After Begin the remembered count is empty and equals no number, so the first report goes out
    // even at 0 settled units.
    if (current.SettledUnits == FReportedProgress)
        return;
    FReportedProgress = current.SettledUnits;
    callback.ReportProgress(static_cast<int32_t>(current.SettledUnits), static_cast<int32_t>(current.Units));
}
