#include "engine/WorkerRunSource.h"

#include <algorithm>
#include <deque>
#include <iterator>

#include "engine/MemoryLimit.h"
#include "engine/ValidationScheduler.h"
#include "engine/WorkerProcess.h"
#include "engine/WorkerProtocol.h"
#include "engine/WorkerUnit.h"
#include "platform/Affinity.h"
#include "platform/Exceptions.h"
#include "platform/Processors.h"

namespace {

// How long one wait for results lasts at most, so deadlines and progress stay current; shorter
// when the idle hook must run.
constexpr std::chrono::milliseconds kPumpWait{200};
constexpr std::chrono::milliseconds kIdleWait{40};
// An extended validation of many texts is cut into this many ranges.
constexpr uint64_t kExtendedRanges = 128;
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
}

double TWorkerRunSource::RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                      TZentakChallengeCallback& callback)
{
    if (!FBenchmarkWorker || FBenchmarkWorker->Ended()) {
        FBenchmarkWorker.reset();
        FBenchmarkProcessor = -1;
        FBenchmarkWorker = std::make_unique<TWorkerProcess>(FSettings.WorkerExecutable, WorkerArguments(FSettings));
        if (FSettings.PinBenchmarkWorker && PinProcess(FBenchmarkWorker->Pid(), InvocationBenchmarkProcessor()))
            FBenchmarkProcessor = InvocationBenchmarkProcessor();
    }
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
        AbortAtMessageCap();
    return unit.Result.Score;
}

bool TWorkerRunSource::RunExtendedValidation(TZentakChallenge* challenge, TZentakChallengeFunction* function,
                                             uint64_t seed, uint64_t count, std::vector<TNumberedFinding>& findings,
                                             uint64_t& unjudged, TZentakChallengeCallback& callback)
{
    struct TRange {
        uint64_t First;
        uint64_t Count;
        // Every text announced before the routine sees it: if the routine ends the worker, the
        // last announcement names the text.
        bool Announce;
        // Numbers of the texts outside the sequence (the null and the empty text), not of the
        // sequence's.
        bool Outside = false;
    };
    struct TSlot {
        std::unique_ptr<TWorkerProcess> Worker;
        TRange Range{};
        bool Busy = false;
        TRunningUnit Running;
    };
    // Chunks of a fraction of a second, enough of them for the tail to be short. Where they
    // begin decides which failing texts get shrunk, so it depends on the count alone: the
    // findings must not change with -j.
    constexpr uint64_t kBlock = TZentakChallenge::kShrinkBlockTexts;
    const uint64_t step =
        std::max<uint64_t>(1, ((count + kExtendedRanges - 1) / kExtendedRanges + kBlock - 1) / kBlock) * kBlock;
    std::deque<TRange> ranges;
    ranges.push_back({0, TZentakChallenge::kOutsideTexts, false, true});
    for (uint64_t first = 0; first < count; first += step)
        ranges.push_back({first, std::min(step, count - first), false});
    std::vector<TSlot> slots(std::min<size_t>(static_cast<size_t>(FSettings.Jobs), std::max<size_t>(1, ranges.size())));
    // A chunk takes well under a second, or a few with every text announced; a routine that
    // hangs costs this long twice per text it hangs on.
    const int32_t timeLimit = std::min(FSettings.TimeLimitSeconds, kExtendedUnitSeconds);
    bool modelled = true;
    int32_t faults = 0;
    uint64_t settled = 0;
    unjudged = 0;
    // The findings of the texts outside the sequence go before all others, numbered 0.
    std::vector<TNumberedFinding> outside;
    const auto keep = [&](TNumberedFinding&& finding, const TRange& range) {
        if (!range.Outside) {
            findings.push_back(std::move(finding));
            return;
        }
        finding.Finding.NullText = finding.Index == TZentakChallenge::kNullText;
        finding.Index = 0;
        outside.push_back(std::move(finding));
    };
    // Progress counts the texts of the sequence.
    const auto settle = [&](const TRange& range, uint64_t texts) {
        if (!range.Outside)
            settled += texts;
    };
    const auto busy = [&] {
        return std::any_of(slots.begin(), slots.end(), [](const TSlot& slot) { return slot.Busy; });
    };
    while (!ranges.empty() || busy()) {
        for (TSlot& slot : slots) {
            if (slot.Busy || ranges.empty())
                continue;
            slot.Range = ranges.front();
            ranges.pop_front();
            if (!slot.Worker || slot.Worker->Ended())
                slot.Worker = std::make_unique<TWorkerProcess>(FSettings.WorkerExecutable, WorkerArguments(FSettings));
            TFrameWriter request(TFrameKind::ExtendedValidate);
            request.Add(challenge->ClassName())
                .Add(function->Name)
                .Add(seed)
                .Add(slot.Range.First)
                .Add(slot.Range.Count)
                .Add(slot.Range.Announce)
                .Add(slot.Range.Outside);
            slot.Running = StartUnit(*slot.Worker, request, timeLimit, FSettings.MemoryLimitMB);
            slot.Busy = true;
        }
        BetweenWaits();
        std::vector<TRunningUnit*> running;
        for (TSlot& slot : slots)
            if (slot.Busy)
                running.push_back(&slot.Running);
        AwaitUnitFrames(running, WaitLength());
        for (TSlot& slot : slots) {
            if (!slot.Busy || slot.Running.Outcome == TUnitOutcome::Running)
                continue;
            slot.Busy = false;
            const TRange range = slot.Range;
            std::vector<TNumberedFinding>& sent = slot.Running.Result.Findings;
            if (slot.Running.Outcome == TUnitOutcome::Done) {
                modelled = modelled && slot.Running.Result.Verdict;
                for (TNumberedFinding& finding : sent)
                    if (!finding.Finding.Kind.empty())
                        keep(std::move(finding), range);
                settle(range, range.Count);
            } else if (faults >= kMaxFaultTexts) {
                if (!range.Outside)
                    unjudged += range.Count;
                settle(range, range.Count);
            } else if (range.Announce && range.Count == 1) {
                // The announcement of the one text is what the routine was given.
                TNumberedFinding fault = sent.empty() ? TNumberedFinding{range.First, {}} : std::move(sent.back());
                fault.Index = range.First;
                fault.Finding.Kind = "fault";
                fault.Finding.Value = "ended its worker: " + slot.Running.Failure;
                fault.Finding.Code = 0;
                keep(std::move(fault), range);
                ++faults;
                settle(range, 1);
            } else if (range.Announce) {
                // The texts before the last announced one were judged. That one is tried again
                // alone, so that only a text that ends a fresh worker by itself is a fault (not
                // one that ran out a range's time, or met what earlier texts left behind).
                uint64_t last = range.First;
                for (const TNumberedFinding& finding : sent)
                    if (finding.Finding.Kind.empty())
                        last = finding.Index;
                for (TNumberedFinding& finding : sent)
                    if (!finding.Finding.Kind.empty() && finding.Index < last)
                        keep(std::move(finding), range);
                settle(range, last - range.First);
                const uint64_t end = range.First + range.Count;
                if (last + 1 < end)
                    ranges.push_front({last + 1, end - last - 1, false, range.Outside});
                ranges.push_front({last, 1, true, range.Outside});
            } else {
                // Again with every text announced: one more run finds the text, where halving
                // would cost a run (and for a routine that hangs, a time limit) per halving.
                ranges.push_front({range.First, range.Count, true, range.Outside});
            }
        }
        callback.ReportProgress(static_cast<int32_t>(count == 0 ? 1000 : settled * 1000 / count), 1000);
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const TNumberedFinding& a, const TNumberedFinding& b) { return a.Index < b.Index; });
    findings.insert(findings.begin(), std::make_move_iterator(outside.begin()), std::make_move_iterator(outside.end()));
    return modelled;
}

int32_t TWorkerRunSource::BenchmarkProcessId() const
{
    return FBenchmarkWorker && !FBenchmarkWorker->Ended() ? static_cast<int32_t>(FBenchmarkWorker->Pid()) : -1;
}

int32_t TWorkerRunSource::BenchmarkProcessor() const
{
    return FBenchmarkProcessor;
}

void TWorkerRunSource::EndBenchmarks()
{
    FBenchmarkWorker.reset();
}

void TWorkerRunSource::RequestCancel()
{
    FCancelRequested = true;
}
