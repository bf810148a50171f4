#include "framework/ZentakChallengeManagementUnit.h"

#include <algorithm>
#include <cmath>

#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "platform/Priority.h"

const TValidationStatus ValidationStatusOf[2] = {vsFailed, vsPassed};

namespace {

// The busy status of one step: "Running benchmark 2 (of 3) on function <name>".
std::string RunningStepText(const char* step, int32_t number, int32_t count, const std::string& functionName)
{
    return std::string("Running ") + step + " " + std::to_string(number) + " (of " + std::to_string(count) +
        ") on function " + functionName;
}

}  // namespace

TZentakChallengeManager::TZentakChallengeManager()
    : Callback(std::make_unique<TZentakChallengeCallback>()), RunSource(std::make_unique<TRunSource>())
{
    Callback->MessageHandler = [this](const std::string& text) { HandleCallbackMessage(text); };
    Callback->ProgressHandler = [this](int32_t position, int32_t max) { HandleCallbackProgress(position, max); };
}

TZentakChallengeManager::~TZentakChallengeManager()
{
    ClearResults();
}

void TZentakChallengeManager::DoBeginBenchmark(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                               int32_t Index, int32_t Count)
{
    if (OnBeginBenchmark)
        OnBeginBenchmark(this, Challenge, Function, Index, Count);
}

void TZentakChallengeManager::DoMessage(const std::string& Text)
{
    if (OnMessage)
        OnMessage(this, Text);
}

void TZentakChallengeManager::DoProgress(int32_t Position, int32_t Max)
{
    if (OnProgress)
        OnProgress(this, Position, Max);
}

void TZentakChallengeManager::DoResultsChanged(TZentakChallenge* Challenge)
{
    if (OnResultsChanged)
        OnResultsChanged(this, Challenge);
}

void TZentakChallengeManager::DoStatus(const std::string& Text, bool Busy)
{
    if (OnStatus)
        OnStatus(this, Text, Busy);
}

void TZentakChallengeManager::DoBeginValidation(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                                int32_t Index, int32_t Count)
{
    if (OnBeginValidation)
        OnBeginValidation(this, Challenge, Function, Index, Count);
}

std::time_t TZentakChallengeManager::ReportTime() const
{
    return std::time(nullptr);
}

TFunctionResultRec* TZentakChallengeManager::AddResult(TZentakChallenge* Challenge, TZentakChallengeFunction* Function)
{
    auto record = std::make_unique<TFunctionResultRec>();
    record->Challenge = Challenge;
    record->Function = Function;
    TFunctionResultRec* result = record.get();
    Lock();
    Bracketed([&] { Results.push_back(std::move(record)); }, [&] { Unlock(); });
    return result;
}

void TZentakChallengeManager::BenchmarkFunctions(TZentakChallenge* Challenge,
                                                 const TZentakChallengeFunctionArray& Functions)
{
    const auto n = static_cast<int32_t>(Functions.size());
    // Every allocation of the request happens here, before anything is timed.
    std::vector<TFunctionResultRec*> records;
    records.reserve(Functions.size());
    const auto m = static_cast<size_t>(Challenge->BenchmarkCount());
    for (TZentakChallengeFunction* function : Functions) {
        TFunctionResultRec* record = AddResult(Challenge, function);
        record->Total = std::numeric_limits<double>::quiet_NaN();
        record->SubResults.assign(m, std::numeric_limits<double>::quiet_NaN());
        records.push_back(record);
    }
    // Where the benchmarks run in another process, that process settles and raises its own
    // priority; this one would only compete with it.
    const bool prepareHere = !RunSource->ForwardsBenchmarkPreparation(n);
    if (prepareHere) {
        WaitForCounter();
        RaisePriority();
    }
    Bracketed(
        [&] {
            RunSource->BeginBenchmarks(Challenge);
            Bracketed(
                [&] {
                    for (int32_t i = 0; i < n; ++i) {
                        DoBeginBenchmark(Challenge, Functions[static_cast<size_t>(i)], i, n);
                        BenchmarkFunction(Challenge, Functions[static_cast<size_t>(i)],
                                          records[static_cast<size_t>(i)]);
                    }
                },
                [&] { RunSource->EndBenchmarks(); });
        },
        [&] {
            if (prepareHere)
                LowerPriority();
        });
}

void TZentakChallengeManager::SetRunSource(std::unique_ptr<TRunSource> Source)
{
    RunSource = Source ? std::move(Source) : std::make_unique<TRunSource>();
}

void TZentakChallengeManager::BenchmarkFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                                TFunctionResultRec* R)
{
    bool passed = true;
    double sum = 0.0;
    const int32_t m = Challenge->BenchmarkCount();
    for (int32_t j = 0; j < m; ++j) {
        DoStatus(RunningStepText("benchmark", j + 1, m, Function->Name), true);
        Lock();
        FailureCount = 0;
        Unlock();
        const double x = RunSource->RunBenchmark(Challenge, Function, j, *Callback);
        // Negative scores and NaN both mark a failed benchmark.
        if (!(x >= 0.0)) {
            passed = false;
            break;
        }
        sum += x;
        Lock();
        R->SubResults[static_cast<size_t>(j)] = x;
        Unlock();
        DoStatus(std::string(), false);
    }
    Lock();
    R->Total = passed ? sum : kFailedTotal;
    Unlock();
    DoResultsChanged(Challenge);
}

void TZentakChallengeManager::ValidateFunctions(TZentakChallenge* Challenge,
                                                const TZentakChallengeFunctionArray& Functions)
{
    const auto n = static_cast<int32_t>(Functions.size());
    RunSource->BeginValidation(Challenge, Functions);
    Bracketed(
        [&] {
            for (int32_t i = 0; i < n; ++i) {
                DoBeginValidation(Challenge, Functions[static_cast<size_t>(i)], i, n);
                ValidateFunction(Challenge, Functions[static_cast<size_t>(i)]);
            }
        },
        [&] { RunSource->EndValidation(); });
}

void TZentakChallengeManager::ValidateFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function)
{
    DoMessage(std::string());
    DoMessage("Validating function " + Function->Name);
    bool passed = true;
    TValidationRecord record;
    const int32_t m = Challenge->ValidatorCount();
    for (int32_t j = 0; j < m; ++j) {
        DoStatus(RunningStepText("validator", j + 1, m, Function->Name), true);
        Lock();
        FailureCount = 0;
        Unlock();
        record.Messages.clear();
        ValidatorMessages = &record.Messages;
        const ScopeExit stopCollecting([this] { ValidatorMessages = nullptr; });
        if (!RunSource->RunValidator(Challenge, Function, j, *Callback)) {
            record.FailedValidator = j + 1;
            DoMessage("Validation " + std::to_string(j + 1) + " failed :(");
            passed = false;
            break;
        }
    }
    if (passed)
        record.Messages.clear();
    DoStatus(std::string(), false);
    Function->ValidationStatus = ValidationStatusOf[passed ? 1 : 0];
    ValidationRecords[Function] = std::move(record);
    if (passed)
        DoMessage("Validation passed");
    DoResultsChanged(Challenge);
}

void TZentakChallengeManager::HandleCallbackMessage(const std::string& Text)
{
    if (ValidatorMessages != nullptr)
        ValidatorMessages->push_back(Text);
    DoMessage(Text);
    Lock();
    const int32_t count = ++FailureCount;
    Unlock();
    // The message that reaches the cap is still passed on; then the run stops.
    if (count >= kMaxRunMessages)
        throw AbortException("Aborting validation - too many failures");
}

void TZentakChallengeManager::HandleCallbackProgress(int32_t Position, int32_t Max)
{
    DoProgress(Position, Max);
}

void TZentakChallengeManager::WaitForCounter()
{
    const int64_t frequency = QueryPerformanceFrequencyValue();
    const int64_t target = QueryPerformanceCounterTicks() + frequency / 4;
    while (QueryPerformanceCounterTicks() < target) {
    }
}

void TZentakChallengeManager::RaisePriority()
{
    RaiseProcessPriority();
}

void TZentakChallengeManager::LowerPriority()
{
    RestoreProcessPriority();
}

int32_t TZentakChallengeManager::ResultCount() const
{
    return static_cast<int32_t>(Results.size());
}

TFunctionResultRec* TZentakChallengeManager::GetResult(int32_t Index) const
{
    if (Index < 0 || Index >= ResultCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return Results[static_cast<size_t>(Index)].get();
}

bool TZentakChallengeManager::HasResults(TZentakChallenge* Challenge) const
{
    return std::any_of(Results.begin(), Results.end(),
                       [&](const std::unique_ptr<TFunctionResultRec>& r) { return r->Challenge == Challenge; });
}

double TZentakChallengeManager::GetSpread(TZentakChallenge* Challenge, TZentakChallengeFunction* Function) const
{
    int32_t count = 0;
    double sum = 0.0;
    double lo = 0.0;
    double hi = 0.0;
    for (const auto& r : Results) {
        if (r->Challenge != Challenge || r->Function != Function || !std::isfinite(r->Total))
            continue;
        if (count == 0) {
            lo = r->Total;
            hi = r->Total;
        } else {
            lo = std::min(lo, r->Total);
            hi = std::max(hi, r->Total);
        }
        sum += r->Total;
        ++count;
    }
    if (count <= 1)
        return std::numeric_limits<double>::quiet_NaN();
    const double mean = sum / count;
    // No relative spread exists around a mean of zero.
    if (mean == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    const double deviation = std::max(hi - mean, mean - lo);
    return deviation / mean;
}

void TZentakChallengeManager::ClearResults()
{
    Lock();
    Results.clear();
    Unlock();
}

const TValidationRecord* TZentakChallengeManager::GetValidationRecord(const TZentakChallengeFunction* Function) const
{
    const auto at = ValidationRecords.find(Function);
    return at != ValidationRecords.end() ? &at->second : nullptr;
}

int32_t TZentakChallengeManager::CompareTotals(const TFunctionResultRec* a, const TFunctionResultRec* b)
{
    if (a == b)
        return 0;
    if (a->Total > b->Total)
        return 1;
    if (a->Total < b->Total)
        return -1;
    return 0;
}
