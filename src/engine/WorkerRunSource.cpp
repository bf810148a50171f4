#include "engine/WorkerRunSource.h"

#include <algorithm>

#include "engine/MemoryLimit.h"
#include "engine/ValidationScheduler.h"
#include "engine/WorkerProcess.h"
#include "engine/WorkerProtocol.h"
#include "engine/WorkerUnit.h"
#include "platform/Exceptions.h"

namespace {

// How long one wait for results lasts at most, so deadlines and progress stay current; shorter
// when the idle hook must run.
constexpr std::chrono::milliseconds kPumpWait{200};
constexpr std::chrono::milliseconds kIdleWait{40};

}  // namespace

TWorkerRunSource::TWorkerRunSource(TEngineSettings settings) : FSettings(std::move(settings))
{
    if (FSettings.WorkerExecutable.empty())
        FSettings.WorkerExecutable = OwnExecutable();
    FSettings.Jobs = std::max(1, FSettings.Jobs);
    if (!MemoryLimitsSupported())
        FSettings.MemoryLimitMB = 0;
    if (FSettings.MemoryLimitMB > 0) {
        FSettings.WorkerArguments.push_back("-m");
        FSettings.WorkerArguments.push_back(std::to_string(FSettings.MemoryLimitMB));
    }
    FValidation = std::make_unique<TValidationScheduler>(FSettings);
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
        FBenchmarkWorker.reset();
        throw EAbort("Operation aborted");
    }
}

void TWorkerRunSource::BeginValidation(TZentakChallenge* challenge,
                                       const std::vector<TZentakChallengeFunction*>& functions)
{
    FValidation->Begin(challenge, functions);
}

bool TWorkerRunSource::RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                    TZentakChallengeCallback& callback)
{
    const int32_t i = FValidation->FunctionIndex(challenge, function);
    if (i < 0)
        AssertionFailed("TWorkerRunSource::RunValidator: function " + function->Name +
                        " is not part of the running validation request");
    FValidation->ReportSettledUnits(callback);
    std::optional<TMergedRun> merged;
    while (!(merged = FValidation->MergedRun(i, index))) {
        BetweenWaits();
        FValidation->Step(callback, WaitLength());
    }
    const bool aborted = ReplayMessages(merged->Messages, callback);
    if (merged->EscapedAbort)
        throw AbortException("Aborting validation - too many failures");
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
}

double TWorkerRunSource::RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                      TZentakChallengeCallback& callback)
{
    if (!FBenchmarkWorker || FBenchmarkWorker->Ended())
        FBenchmarkWorker = std::make_unique<TWorkerProcess>(FSettings.WorkerExecutable, FSettings.WorkerArguments);
    TFrameWriter request(TFrameKind::Benchmark);
    request.Add(challenge->ClassName()).Add(function->Name).Add(index);
    TRunningUnit unit = StartUnit(*FBenchmarkWorker, request, FSettings.TimeLimitSeconds, FSettings.MemoryLimitMB);
    while (unit.Outcome == TUnitOutcome::Running) {
        BetweenWaits();
        AwaitUnitFrames({&unit}, WaitLength());
    }
    if (unit.Outcome == TUnitOutcome::Failed)
        TakeFailure(unit, "benchmark", index + 1);
    const bool aborted = ReplayMessages(unit.Result.Messages, callback);
    if (unit.Result.EscapedAbort || aborted)
        throw AbortException("Aborting validation - too many failures");
    return unit.Result.Score;
}

void TWorkerRunSource::EndBenchmarks()
{
    FBenchmarkWorker.reset();
}

void TWorkerRunSource::RequestCancel()
{
    FCancelRequested = true;
}
