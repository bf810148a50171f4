#include "engine/WorkerRunSource.h"

#include <algorithm>

#include "engine/ExtendedValidationPlan.h"
#include "engine/MemoryLimit.h"
#include "engine/ValidationScheduler.h"
#include "engine/WorkerPool.h"
#include "engine/WorkerProcess.h"
#include "engine/WorkerProtocol.h"
#include "engine/WorkerUnit.h"
#include "platform/Affinity.h"
#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "platform/Processors.h"

namespace {

// How long one wait for results lasts at most, so deadlines and progress stay current; shorter
// when the idle hook must run.
constexpr std::chrono::milliseconds kPumpWait{200};
constexpr std::chrono::milliseconds kIdleWait{40};
// The time limit of one range of an extended validation, at most.
constexpr int32_t kExtendedUnitSeconds = 10;

// The processor every benchmark worker of this invocation runs on: the quietest one when the
// first benchmark starts.
int32_t InvocationBenchmarkProcessor()
{
    static const int32_t processor = QuietestProcessor(std::chrono::milliseconds(100));
    return processor;
}

}  // namespace

TWorkerRunSource::TWorkerRunSource(TEngineSettings settings) : FSettings(std::move(settings))
{
    if (FSettings.WorkerExecutable.empty())
        FSettings.WorkerExecutable = OwnExecutable();
    FSettings.Jobs = std::max(1, FSettings.Jobs);
    if (!MemoryLimitsSupported())
        FSettings.MemoryLimitMB = 0;
    FValidation = std::make_unique<TValidationScheduler>(FSettings);
    FExtendedWorkers = std::make_unique<TWorkerPool>(FSettings);
    FBenchmarkWorker = std::make_unique<TWorkerPool>(FSettings, [this](TWorkerProcess& worker) {
        FBenchmarkProcessor = -1;
        if (FSettings.PinBenchmarkWorker && PinProcess(worker.Pid(), InvocationBenchmarkProcessor()))
            FBenchmarkProcessor = InvocationBenchmarkProcessor();
    });
}

TWorkerRunSource::~TWorkerRunSource() = default;

std::chrono::milliseconds TWorkerRunSource::WaitLength() const
{
    return FSettings.Idle ? kIdleWait : kPumpWait;
}

void TWorkerRunSource::BetweenWaits()
{
    if (FSettings.Idle)
        FSettings.Idle();
    if (FCancelRequested) {
        FCancelRequested = false;
        FValidation->End();
        FExtendedWorkers->End();
        FBenchmarkWorker->End();
        throw EAbort("Operation aborted");
    }
}

void TWorkerRunSource::BeginValidation(TZentakChallenge* challenge,
                                       const std::vector<TZentakChallengeFunction*>& functions)
{
    // What a validation runs beside is the validation's own.
    FExtendedWorkers->End();
    FValidation->Begin(challenge, functions);
}

bool TWorkerRunSource::RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                    TZentakChallengeCallback& callback)
{
    const std::optional<size_t> i = FValidation->FunctionIndex(challenge, function);
    if (!i)
        AssertionFailed("TWorkerRunSource::RunValidator: function " + function->Name +
                        " is not part of the running validation request");
    FValidation->ReportSettledUnits(callback);
    std::optional<TMergedRun> merged;
    while (!(merged = FValidation->MergedRun(*i, static_cast<size_t>(index)))) {
        BetweenWaits();
        FValidation->Step(callback, WaitLength());
    }
    const bool aborted = ReplayMessages(merged->Messages, callback);
    if (merged->EscapedAbort)
        AbortAtMessageCap();
    return merged->Verdict && !aborted;
}

void TWorkerRunSource::EndValidation()
{
    FValidation->Finish();
}

void TWorkerRunSource::ExpectValidations(const std::vector<TValidationRequest>& requests)
{
    if (requests.empty())
        FValidation->End();
    else
        FValidation->Plan(requests);
}

bool TWorkerRunSource::ForwardsBenchmarkPreparation(int32_t functionCount)
{
    return functionCount > 0;
}

void TWorkerRunSource::BeginBenchmarks(TZentakChallenge*)
{
    // Benchmarks run beside nothing else, also no validation expected ahead.
    FValidation->End();
    FExtendedWorkers->End();
}

double TWorkerRunSource::RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                      TZentakChallengeCallback& callback)
{
    TFrameWriter request(TFrameKind::Benchmark);
    request.Add(challenge->ClassName()).Add(function->Name).Add(index);
    FBenchmarkWorker->Start(0, request, FSettings.TimeLimitSeconds);
    while (FBenchmarkWorker->Unit(0).Outcome == TUnitOutcome::Running) {
        BetweenWaits();
        FBenchmarkWorker->Await(WaitLength());
    }
    TRunningUnit unit = FBenchmarkWorker->Take(0);
    if (unit.Outcome == TUnitOutcome::Failed)
        TakeFailure(unit, "benchmark", index + 1);
    const bool aborted = ReplayMessages(unit.Result.Messages, callback);
    if (unit.Result.EscapedAbort || aborted)
        AbortAtMessageCap();
    return unit.Result.Score;
}

bool TWorkerRunSource::RunExtendedValidation(TZentakChallenge* challenge, TZentakChallengeFunction* function,
                                             uint64_t seed, uint64_t count, std::vector<TNumberedFinding>& findings,
                                             uint64_t& unjudged, TZentakChallengeCallback& callback)
{
    TExtendedValidationPlan plan(count);
    // The workers stay for the next routine: each unit sets the floating-point environment and
    // the memory watch afresh.
    FExtendedWorkers->SetSize(std::min<size_t>(static_cast<size_t>(FSettings.Jobs), plan.PlannedRanges()));
    std::vector<TExtendedRange> ranges(FExtendedWorkers->Size());
    // A range takes well under a second, or a few with every text announced; a routine that
    // hangs costs this long twice per text it hangs on.
    const int32_t timeLimit = std::min(FSettings.TimeLimitSeconds, kExtendedUnitSeconds);
    // A request that ends by an exception leaves no unit behind in the kept workers.
    const ScopeExit endWorkers([this] {
        if (FExtendedWorkers->AnyBusy())
            FExtendedWorkers->End();
    });
    std::vector<size_t> idle;
    while (plan.HasRanges() || FExtendedWorkers->AnyBusy()) {
        idle.clear();
        for (size_t slot = 0; slot < FExtendedWorkers->Size() && idle.size() < plan.PlannedRanges(); ++slot)
            if (!FExtendedWorkers->Busy(slot))
                idle.push_back(slot);
        // The idle slots' workers start together before any range is handed out.
        FExtendedWorkers->StartWorkers(idle);
        for (const size_t slot : idle) {
            ranges[slot] = plan.Next();
            TFrameWriter request(TFrameKind::ExtendedValidate);
            request.Add(challenge->ClassName())
                .Add(function->Name)
                .Add(seed)
                .Add(ranges[slot].First)
                .Add(ranges[slot].Count)
                .Add(ranges[slot].Announce)
                .Add(ranges[slot].Outside);
            FExtendedWorkers->Start(slot, request, timeLimit);
        }
        BetweenWaits();
        FExtendedWorkers->Await(WaitLength());
        for (size_t slot = 0; slot < FExtendedWorkers->Size(); ++slot) {
            if (!FExtendedWorkers->Busy(slot) || FExtendedWorkers->Unit(slot).Outcome == TUnitOutcome::Running)
                continue;
            TRunningUnit unit = FExtendedWorkers->Take(slot);
            if (unit.Outcome == TUnitOutcome::Done)
                plan.RangeDone(ranges[slot], std::move(unit.Result.Findings), unit.Result.Verdict);
            else
                plan.RangeFailed(ranges[slot], std::move(unit.Result.Findings), unit.Failure);
        }
        callback.ReportProgress(static_cast<int32_t>(count == 0 ? 1000 : plan.Settled() * 1000 / count), 1000);
    }
    findings = plan.TakeFindings();
    unjudged = plan.Unjudged();
    return plan.Modelled();
}

int32_t TWorkerRunSource::BenchmarkProcessId() const
{
    return static_cast<int32_t>(FBenchmarkWorker->WorkerPid(0));
}

int32_t TWorkerRunSource::BenchmarkProcessor() const
{
    return FBenchmarkProcessor;
}

void TWorkerRunSource::EndBenchmarks()
{
    FBenchmarkWorker->End();
}

void TWorkerRunSource::RequestCancel()
{
    FCancelRequested = true;
}
