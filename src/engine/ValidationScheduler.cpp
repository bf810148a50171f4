#include "engine/ValidationScheduler.h"

#include <algorithm>

namespace {

// Messages of one run that the manager passes on before it aborts the run.
constexpr auto kRunMessageCap = static_cast<size_t>(kMaxRunMessages);

}  // namespace

TValidationScheduler::TValidationScheduler(const TEngineSettings& settings) : FSettings(settings) {}

TValidationScheduler::~TValidationScheduler() = default;

void TValidationScheduler::Plan(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions)
{
    End();
    FChallenge = challenge;
    FFunctions = functions;
    FSettledUnits = 0;
    FReportedProgress = -1;
    const int32_t validators = challenge->ValidatorCount();
    FFirstUnit.assign(functions.size(), std::vector<int32_t>(static_cast<size_t>(validators)));
    FPassed.assign(functions.size(), std::vector<bool>(static_cast<size_t>(validators), false));
    for (size_t i = 0; i < functions.size(); ++i)
        for (int32_t j = 0; j < validators; ++j) {
            const int32_t chunks = std::max(1, challenge->ValidatorChunkCount(j));
            FFirstUnit[i][static_cast<size_t>(j)] = static_cast<int32_t>(FUnits.size());
            // Quick validators are ready at once; cut ones wait for them.
            const TUnitState state = chunks == 1 ? TUnitState::Ready : TUnitState::Waiting;
            for (int32_t c = 0; c < chunks; ++c)
                FUnits.push_back(TUnit{static_cast<int32_t>(i), j, c, chunks, state, {}});
        }
    for (size_t i = 0; i < functions.size(); ++i)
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

int32_t TValidationScheduler::FunctionIndex(const TZentakChallenge* challenge,
                                            const TZentakChallengeFunction* function) const
{
    if (challenge == nullptr || challenge != FChallenge)
        return -1;
    const auto at = std::find(FFunctions.begin(), FFunctions.end(), function);
    return at == FFunctions.end() ? -1 : static_cast<int32_t>(at - FFunctions.begin());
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
    FChallenge = nullptr;
}

std::vector<TValidationScheduler::TPlannedUnit> TValidationScheduler::DispatchOrder() const
{
    std::vector<TPlannedUnit> order;
    for (const int32_t index : FOrder) {
        const TUnit& unit = FUnits[static_cast<size_t>(index)];
        order.push_back(TPlannedUnit{unit.Function, unit.Validator, unit.Chunk});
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
            slot.Worker = std::make_unique<TWorkerProcess>(FSettings.WorkerExecutable, FSettings.WorkerArguments);
        TFrameWriter request(TFrameKind::Validate);
        request.Add(FChallenge->ClassName())
            .Add(FFunctions[static_cast<size_t>(unit.Function)]->Name)
            .Add(unit.Validator)
            .Add(unit.Chunk)
            .Add(unit.Chunks);
        unit.State = TUnitState::Running;
        slot.Unit = index;
        slot.Running = StartUnit(*slot.Worker, request, FSettings.TimeLimitSeconds);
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
    ++FSettledUnits;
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
        ++FSettledUnits;
    }
}

void TValidationScheduler::ReportSettledUnits(TZentakChallengeCallback& callback)
{
    // Progress of a request in workers: units settled of all the request's units.
    if (FSettledUnits == FReportedProgress)
        return;
    FReportedProgress = FSettledUnits;
    callback.ReportProgress(FSettledUnits, static_cast<int32_t>(FUnits.size()));
}
