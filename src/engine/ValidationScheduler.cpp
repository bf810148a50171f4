#include "engine/ValidationScheduler.h"

#include <algorithm>

namespace {

// Messages of one run that the manager passes on before it aborts the run.
constexpr auto kRunMessageCap = static_cast<size_t>(kMaxRunMessages);

}  // namespace

TValidationScheduler::TValidationScheduler(const TEngineSettings& settings) : FSettings(settings) {}

TValidationScheduler::~TValidationScheduler() = default;

void TValidationScheduler::Plan(const std::vector<TValidationRequest>& requests)
{
    End();
    for (const TValidationRequest& request : requests) {
        TPlannedRequest planned{request, static_cast<int32_t>(FFunctions.size()), 0, 0};
        const int32_t validators = request.Challenge->ValidatorCount();
        const int32_t firstUnit = static_cast<int32_t>(FUnits.size());
        for (TZentakChallengeFunction* function : request.Functions) {
            const auto i = static_cast<int32_t>(FFunctions.size());
            FFunctions.push_back(function);
            FRequestOf.push_back(static_cast<int32_t>(FRequests.size()));
            FFirstUnit.emplace_back(static_cast<size_t>(validators));
            FPassed.emplace_back(static_cast<size_t>(validators), false);
            for (int32_t j = 0; j < validators; ++j) {
                const int32_t chunks = std::max(1, request.Challenge->ValidatorChunkCount(j));
                FFirstUnit.back()[static_cast<size_t>(j)] = static_cast<int32_t>(FUnits.size());
                // Quick validators are ready at once; cut ones wait for them.
                const TUnitState state = chunks == 1 ? TUnitState::Ready : TUnitState::Waiting;
                for (int32_t c = 0; c < chunks; ++c)
                    FUnits.push_back(TUnit{i, j, c, chunks, state, {}});
            }
        }
        planned.Units = static_cast<int32_t>(FUnits.size()) - firstUnit;
        FRequests.push_back(std::move(planned));
    }
    for (size_t i = 0; i < FFunctions.size(); ++i)
        ReleaseCutValidators(static_cast<int32_t>(i));
    FOrder.resize(FUnits.size());
    for (size_t k = 0; k < FUnits.size(); ++k)
        FOrder[k] = static_cast<int32_t>(k);
    // Longest first, a unit being its validator's share; then validator by validator.
    std::stable_sort(FOrder.begin(), FOrder.end(), [this](int32_t a, int32_t b) {
        const TUnit& x = FUnits[static_cast<size_t>(a)];
        const TUnit& y = FUnits[static_cast<size_t>(b)];
        if (x.Chunks != y.Chunks)
            return x.Chunks < y.Chunks;
        return x.Validator < y.Validator;
    });
    FSlots.resize(static_cast<size_t>(std::min<int64_t>(FSettings.Jobs, static_cast<int64_t>(FUnits.size()))));
}

void TValidationScheduler::Begin(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions)
{
    const auto next = static_cast<size_t>(FCurrent + 1);
    if (next < FRequests.size() && FRequests[next].Request.Challenge == challenge &&
        FRequests[next].Request.Functions == functions)
        ++FCurrent;
    else {
        Plan({TValidationRequest{challenge, functions}});
        FCurrent = 0;
    }
    FReportedProgress = -1;
}

void TValidationScheduler::Finish()
{
    if (static_cast<size_t>(FCurrent + 1) >= FRequests.size())
        End();
}

int32_t TValidationScheduler::FunctionIndex(const TZentakChallenge* challenge,
                                            const TZentakChallengeFunction* function) const
{
    if (FCurrent < 0 || challenge == nullptr)
        return -1;
    const TPlannedRequest& current = FRequests[static_cast<size_t>(FCurrent)];
    if (challenge != current.Request.Challenge)
        return -1;
    const auto& functions = current.Request.Functions;
    const auto at = std::find(functions.begin(), functions.end(), function);
    return at == functions.end() ? -1 : current.FirstFunction + static_cast<int32_t>(at - functions.begin());
}

std::optional<TMergedRun> TValidationScheduler::MergedRun(int32_t function, int32_t validator) const
{
    const int32_t first = FirstUnit(function, validator);
    const int32_t chunks = FUnits[static_cast<size_t>(first)].Chunks;
    TMergedRun merged;
    for (int32_t c = 0; c < chunks; ++c) {
        const TUnit& unit = FUnits[static_cast<size_t>(first + c)];
        if (unit.State != TUnitState::Finished)
            return std::nullopt;
        merged.Messages.insert(merged.Messages.end(), unit.Result.Messages.begin(), unit.Result.Messages.end());
        merged.Verdict = merged.Verdict && unit.Result.Verdict;
        merged.EscapedAbort = merged.EscapedAbort || unit.Result.EscapedAbort;
        if (chunks > 1 && (!unit.Result.Completed || merged.Messages.size() >= kRunMessageCap)) {
            merged.Verdict = false;
            merged.StoppedAfter = c;
            break;
        }
    }
    if (chunks > 1 && merged.Messages.size() > kRunMessageCap)
        merged.Messages.resize(kRunMessageCap);
    return merged;
}

void TValidationScheduler::Step(TZentakChallengeCallback& callback, std::chrono::milliseconds wait)
{
    Dispatch();
    Collect(wait);
    ReportSettledUnits(callback);
}

void TValidationScheduler::End()
{
    FSlots.clear();
    FUnits.clear();
    FFirstUnit.clear();
    FPassed.clear();
    FOrder.clear();
    FFunctions.clear();
    FRequestOf.clear();
    FRequests.clear();
    FCurrent = -1;
}

std::vector<TValidationScheduler::TPlannedUnit> TValidationScheduler::DispatchOrder() const
{
    std::vector<TPlannedUnit> order;
    for (const int32_t index : FOrder) {
        const TUnit& unit = FUnits[static_cast<size_t>(index)];
        const int32_t request = FRequestOf[static_cast<size_t>(unit.Function)];
        order.push_back(TPlannedUnit{request, unit.Function - FRequests[static_cast<size_t>(request)].FirstFunction,
                                     unit.Validator, unit.Chunk});
    }
    return order;
}

int32_t TValidationScheduler::NextReadyUnit() const
{
    for (const int32_t index : FOrder)
        if (FUnits[static_cast<size_t>(index)].State == TUnitState::Ready)
            return index;
    return -1;
}

void TValidationScheduler::Dispatch()
{
    for (TSlot& slot : FSlots) {
        if (slot.Unit >= 0)
            continue;
        const int32_t index = NextReadyUnit();
        if (index < 0)
            return;
        TUnit& unit = FUnits[static_cast<size_t>(index)];
        if (!slot.Worker || slot.Worker->Ended())
            slot.Worker = std::make_unique<TWorkerProcess>(FSettings.WorkerExecutable, WorkerArguments(FSettings));
        TFrameWriter request(TFrameKind::Validate);
        request.Add(ChallengeOf(unit.Function)->ClassName())
            .Add(FFunctions[static_cast<size_t>(unit.Function)]->Name)
            .Add(unit.Validator)
            .Add(unit.Chunk)
            .Add(unit.Chunks);
        unit.State = TUnitState::Running;
        slot.Unit = index;
        slot.Running = StartUnit(*slot.Worker, request, FSettings.TimeLimitSeconds, FSettings.MemoryLimitMB);
    }
}

void TValidationScheduler::Collect(std::chrono::milliseconds wait)
{
    std::vector<TRunningUnit*> running;
    std::vector<TSlot*> slots;
    for (TSlot& slot : FSlots)
        if (slot.Unit >= 0) {
            running.push_back(&slot.Running);
            slots.push_back(&slot);
        }
    AwaitUnitFrames(running, wait);
    for (TSlot* slot : slots) {
        // A unit that an earlier slot's result made pointless has been cancelled already.
        if (slot->Unit < 0)
            continue;
        switch (slot->Running.Outcome) {
        case TUnitOutcome::Running:
            break;
        case TUnitOutcome::Failed:
            TakeFailure(slot->Running, "validator", FUnits[static_cast<size_t>(slot->Unit)].Validator + 1);
            Settle(*slot, std::move(slot->Running.Result));
            break;
        case TUnitOutcome::Done:
            Settle(*slot, std::move(slot->Running.Result));
            break;
        }
    }
}

void TValidationScheduler::Settle(TSlot& slot, TUnitResult result)
{
    TUnit& unit = FUnits[static_cast<size_t>(slot.Unit)];
    slot.Unit = -1;
    unit.Result = std::move(result);
    unit.State = TUnitState::Finished;
    CountSettled(unit);
    TakeMergedRun(unit.Function, unit.Validator);
}

void TValidationScheduler::TakeMergedRun(int32_t function, int32_t validator)
{
    const std::optional<TMergedRun> merged = MergedRun(function, validator);
    if (!merged)
        return;
    const int32_t first = FirstUnit(function, validator);
    const int32_t chunks = FUnits[static_cast<size_t>(first)].Chunks;
    for (int32_t c = merged->StoppedAfter == INT32_MAX ? chunks : merged->StoppedAfter + 1; c < chunks; ++c)
        Cancel(first + c);
    if (merged->Verdict) {
        FPassed[static_cast<size_t>(function)][static_cast<size_t>(validator)] = true;
        ReleaseCutValidators(function);
        return;
    }
    // The function's validation ends here: nothing after this validator matters.
    const auto& validators = FFirstUnit[static_cast<size_t>(function)];
    for (size_t j = static_cast<size_t>(validator) + 1; j < validators.size(); ++j)
        for (int32_t c = 0; c < FUnits[static_cast<size_t>(validators[j])].Chunks; ++c)
            Cancel(validators[j] + c);
}

void TValidationScheduler::ReleaseCutValidators(int32_t function)
{
    const auto& validators = FFirstUnit[static_cast<size_t>(function)];
    const auto& passed = FPassed[static_cast<size_t>(function)];
    bool quickBeforePassed = true;
    for (size_t j = 0; j < validators.size(); ++j) {
        TUnit& first = FUnits[static_cast<size_t>(validators[j])];
        if (first.Chunks == 1) {
            quickBeforePassed = quickBeforePassed && passed[j];
            continue;
        }
        if (!quickBeforePassed)
            return;
        for (int32_t c = 0; c < first.Chunks; ++c) {
            TUnit& unit = FUnits[static_cast<size_t>(validators[j] + c)];
            if (unit.State == TUnitState::Waiting)
                unit.State = TUnitState::Ready;
        }
    }
}

void TValidationScheduler::Cancel(int32_t index)
{
    TUnit& unit = FUnits[static_cast<size_t>(index)];
    if (unit.State == TUnitState::Running)
        for (TSlot& slot : FSlots)
            if (slot.Unit == index) {
                slot.Worker.reset();
                slot.Unit = -1;
            }
    if (unit.State == TUnitState::Waiting || unit.State == TUnitState::Ready || unit.State == TUnitState::Running) {
        unit.State = TUnitState::Cancelled;
        CountSettled(unit);
    }
}

void TValidationScheduler::CountSettled(const TUnit& unit)
{
    ++FRequests[static_cast<size_t>(FRequestOf[static_cast<size_t>(unit.Function)])].SettledUnits;
}

void TValidationScheduler::ReportSettledUnits(TZentakChallengeCallback& callback)
{
    // Progress of a request in workers: its units settled of all its units.
    if (FCurrent < 0)
        return;
    const TPlannedRequest& current = FRequests[static_cast<size_t>(FCurrent)];
    if (current.SettledUnits == FReportedProgress)
        return;
    FReportedProgress = current.SettledUnits;
    callback.ReportProgress(current.SettledUnits, current.Units);
}
