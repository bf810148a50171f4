/*
 * Runs validation and benchmark requests through a run source and keeps benchmark outcomes twice:
 * as flat records in Results and as runs in a model of challenges and functions, which also holds
 * the verdicts. A benchmark request first creates all its records and unfinished runs, then
 * prepares the process, has BenchmarkFunction complete them one by one, and finally ranks the
 * challenge. Messages and progress of a run come back through Callback to the Handle methods,
 * which pass them on to the On handlers. Outcomes enter the model under Lock, while the On
 * handlers are called outside it.
 */
#include "framework/ZentakChallengeManagementUnit.h"

#include <algorithm>
#include <cmath>

#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "platform/Priority.h"
#include "reports/ExtendedFindings.h"
#include "reports/Verdicts.h"

// Indexed by the outcome of a validation: 0 for failed, 1 for passed.
const TValidationStatus ValidationStatusOf[2] = {vsFailed, vsPassed};

// The record's status and the model's verdict are one row of the verdict table.
static_assert(VerdictWordsOfStatus(vsFailed).Verdict == TResultsValidation::Failed);
static_assert(VerdictWordsOfStatus(vsPassed).Verdict == TResultsValidation::Passed);
static_assert(VerdictWordsOfStatus(vsNotValidated).Verdict == TResultsValidation::NotValidated);

namespace {

// The busy status of one step: "Running benchmark 2 (of 3) on function <name>".
std::string RunningStepText(const char* step, int32_t number, int32_t count, const std::string& functionName)
{
    return std::string("Running ") + step + " " + std::to_string(number) + " (of " + std::to_string(count) +
        ") on function " + functionName;
}

}  // namespace

// Fills in only what identifies the function. Runs, verdict and ranking keep their defaults, so
// the result also serves as the entry of a function without results.
TResultsFunction DescribeFunction(const TZentakChallengeFunction& Function)
{
    TResultsFunction f;
    f.Name = Function.Name;
    f.Author = AuthorName(Function.Author);
    f.Category = CategoryName(Function.Category);
    f.Alignment = AlignmentOf(Function.Address);
    return f;
}

TResultsChallenge DescribeChallenge(TZentakChallenge& Challenge)
{
    TResultsChallenge c;
    c.Name = Challenge.GetName();
    c.ClassName = Challenge.ClassName();
    c.Version = Challenge.GetVersion();
    c.BenchmarkCount = Challenge.BenchmarkCount();
    return c;
}

TZentakChallengeManager::TZentakChallengeManager()
    : Callback(std::make_unique<TZentakChallengeCallback>()), RunSource(std::make_unique<TRunSource>()),
      NoiseProbe(MakeNoiseProbe())
{
    // Both handlers capture this, so the manager must stay at its address for as long as the
    // callback can be used.
    Callback->MessageHandler = [this](const std::string& text) { HandleCallbackMessage(text); };
    Callback->ProgressHandler = [this](int32_t position, int32_t max) { HandleCallbackProgress(position, max); };
}

TZentakChallengeManager::~TZentakChallengeManager()
{
    ClearResults();
}

// Like the other Do methods, skips a handler that is not set, so callers need no check of their
// own.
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
    // The raw pointer is taken before the record moves into Results. It stays good when that list
    // grows, since the list holds owning pointers, but ends with ClearResults.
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
    // One record per place in the request, not per function: a function listed twice gets two
    // records, and records[i] belongs to Functions[i].
    records.reserve(Functions.size());
    const auto m = static_cast<size_t>(Challenge->BenchmarkCount());
    StepTexts.clear();
    StepTexts.reserve(Functions.size());
    // Marks where this request's runs begin. If RunOrder is 5 and three functions follow, their
    // runs get 5, 6 and 7, and RecordFinishedRun passes over an unfinished run numbered 4 from an
    // earlier, stopped request.
    RequestFirstOrder = RunOrder;
    for (TZentakChallengeFunction* function : Functions) {
        TFunctionResultRec* record = AddResult(Challenge, function);
        // NaN stands for "not measured yet" in the total and in each score, so a stopped request
        // leaves its untouched records recognisable.
        record->Total = std::numeric_limits<double>::quiet_NaN();
        record->SubResults.assign(m, std::numeric_limits<double>::quiet_NaN());
        records.push_back(record);
        TResultsRun run;
        run.SubResults.assign(m, std::numeric_limits<double>::quiet_NaN());
        run.Order = RunOrder++;
        // The entry is used at once and its reference not kept, because a later ModelEntry call
        // may add a function and move the entries.
        ModelEntry(Challenge, function).UnfinishedRuns.push_back(std::move(run));
        std::vector<std::string> texts;
        for (size_t j = 0; j < m; ++j)
            texts.push_back(
                RunningStepText("benchmark", static_cast<int32_t>(j + 1), static_cast<int32_t>(m), function->Name));
        StepTexts.emplace_back(function, std::move(texts));
    }
    // Room for each finished run; the functions' entries stand still from here on.
    for (TZentakChallengeFunction* function : Functions) {
        TResultsFunction& entry = ModelEntry(Challenge, function);
        // With 4 finished and 2 unfinished runs, room for 6 is reserved, so moving a run over
        // between two timed functions does not reallocate. For a function listed twice the second
        // pass changes nothing.
        entry.Runs.reserve(entry.Runs.size() + entry.UnfinishedRuns.size());
    }
    // Where the benchmarks run in another process, that process settles and raises its own
    // priority; this one would only compete with it.
    const bool prepareHere = !RunSource->ForwardsBenchmarkPreparation(n);
    // Must be read before RaisePriority, or the raised priority would itself become the baseline
    // that NoiseBetween is given.
    BaseNice = NoiseProbe->NiceValue();
    if (prepareHere) {
        WaitForCounter();
        RaisePriority();
    }
    // The clean-up nests: the source's EndBenchmarks comes first, then the priority is restored
    // and the challenge ranked. The outer part also runs when BeginBenchmarks throws, in which
    // case EndBenchmarks is not called.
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
            Lock();
            Bracketed(
                [&] {
                    // Asked only now, after the benchmarks, and stored for the results report.
                    // Ranking follows once per request, so a request cut short still ranks the
                    // runs it completed.
                    Model.Machine.BenchmarkProcessor = RunSource->BenchmarkProcessor();
                    const auto at = ModelChallenges.find(Challenge);
                    if (at != ModelChallenges.end())
                        RankFunctions(Model.Challenges[at->second]);
                },
                [&] { Unlock(); });
        });
}

void TZentakChallengeManager::SetRunSource(std::unique_ptr<TRunSource> Source)
{
    // The manager calls RunSource without checking it, so null brings back the default source
    // instead of being stored.
    RunSource = Source ? std::move(Source) : std::make_unique<TRunSource>();
}

void TZentakChallengeManager::BenchmarkFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                                TFunctionResultRec* R)
{
    bool passed = true;
    double sum = 0.0;
    const int32_t m = Challenge->BenchmarkCount();
    // Taken before the first benchmark and paired with the sample after the last, so the noise
    // covers the whole run of this function. The process id is asked for again at the end, since
    // it may change from -1 once a process exists.
    const TNoiseSample before = NoiseProbe->Sample(RunSource->BenchmarkProcessId());
    // Texts built ahead by BenchmarkFunctions save composing strings between measurements. Null,
    // for a function outside the prepared request, falls back to composing them in the loop.
    const std::vector<std::string>* texts = PreparedStepTexts(Function);
    for (int32_t j = 0; j < m; ++j) {
        if (texts != nullptr && static_cast<size_t>(j) < texts->size())
            DoStatus((*texts)[static_cast<size_t>(j)], true);
        else
            DoStatus(RunningStepText("benchmark", j + 1, m, Function->Name), true);
        Lock();
        // Reset before each benchmark, so the message cap applies to a single benchmark and not to
        // the whole run. The lock is released before the benchmark starts.
        FailureCount = 0;
        Unlock();
        const double x = RunSource->RunBenchmark(Challenge, Function, j, *Callback);
        // Negative scores and NaN both mark a failed benchmark.
        if (!(x >= 0.0)) {
            // The test is written as a negated comparison because x < 0 would be false for NaN.
            // The failing benchmark and those after it keep their NaN scores.
            passed = false;
            break;
        }
        sum += x;
        Lock();
        R->SubResults[static_cast<size_t>(j)] = x;
        Unlock();
        DoStatus(std::string(), false);
    }
    const std::optional<TResultsRunNoise> noise =
        NoiseBetween(before, NoiseProbe->Sample(RunSource->BenchmarkProcessId()), BaseNice);
    Lock();
    // Scores of 1.5 and 2.5 give a total of 4.0. After a failure the partial sum is dropped and
    // the record gets the failure mark, while the model's run gets a NaN total and the state
    // Failed.
    R->Total = passed ? sum : kFailedTotal;
    Bracketed([&] { RecordFinishedRun(Challenge, Function, R, passed, noise); }, [&] { Unlock(); });
    DoResultsChanged(Challenge);
}

void TZentakChallengeManager::ExtendedValidateFunctions(TZentakChallenge* Challenge,
                                                        const TZentakChallengeFunctionArray& Functions, uint64_t Seed,
                                                        uint64_t Count)
{
    // Each function goes through the source, then its findings are summarised, reported kind by
    // kind and stored. These messages go straight to DoMessage and so do not count toward the
    // message cap.
    for (TZentakChallengeFunction* function : Functions) {
        DoMessage(std::string());
        DoMessage("Extended validation of function " + function->Name);
        DoStatus("Running extended validation on function " + function->Name, true);
        std::vector<TNumberedFinding> numbered;
        uint64_t unjudged = 0;
        const bool modelled =
            RunSource->RunExtendedValidation(Challenge, function, Seed, Count, numbered, unjudged, *Callback);
        DoStatus(std::string(), false);
        if (!modelled) {
            DoMessage("The challenge " + Challenge->GetName() + " has no exact model");
            // Without a model nothing is stored, so a summary from an earlier request stays as it
            // was.
            continue;
        }
        // Only the findings are passed on, without their text numbers; they keep the order in
        // which the source delivered them.
        std::vector<TResultsFinding> findings;
        findings.reserve(numbered.size());
        for (TNumberedFinding& finding : numbered)
            findings.push_back(std::move(finding.Finding));
        const TResultsExtendedValidation summary = SummarizeFindings(findings, Count, Seed);
        for (const auto& [kind, count] : summary.Counts)
            for (const std::string& line : FormatFindingsOfKind(summary, kind))
                DoMessage(line);
        if (unjudged > 0)
            DoMessage(std::to_string(unjudged) + " texts not judged: the routine ended its worker on " +
                      std::to_string(TRunSource::kMaxFaultTexts) + " texts");
        DoMessage(FormatFindingsSummary(function->Name, summary));
        Lock();
        // Replaces the function's previous summary; extended validations do not accumulate as runs
        // do.
        Bracketed([&] { ModelEntry(Challenge, function).ExtendedValidation = summary; }, [&] { Unlock(); });
        DoResultsChanged(Challenge);
    }
}

// Finds the entry of a challenge and function, adding either when it is new. The returned
// reference holds only until the model next grows.
TResultsFunction& TZentakChallengeManager::ModelEntry(TZentakChallenge* Challenge, TZentakChallengeFunction* Function)
{
    // The maps store positions instead of pointers, because the vectors may move their elements.
    // With two challenges in the model a new one is given position 2, which is where push_back
    // then places it.
    auto [challengeAt, newChallenge] = ModelChallenges.try_emplace(Challenge, Model.Challenges.size());
    if (newChallenge)
        Model.Challenges.push_back(DescribeChallenge(*Challenge));
    TResultsChallenge& c = Model.Challenges[challengeAt->second];
    // The key is the pair, so a function looked up under two challenges has a separate entry in
    // each.
    auto [functionAt, newFunction] = ModelFunctions.try_emplace({Challenge, Function}, c.Functions.size());
    if (newFunction)
        c.Functions.push_back(DescribeFunction(*Function));
    return c.Functions[functionAt->second];
}

void TZentakChallengeManager::RecordFinishedRun(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                                const TFunctionResultRec* R, bool Passed,
                                                const std::optional<TResultsRunNoise>& Noise)
{
    TResultsFunction& entry = ModelEntry(Challenge, Function);
    // The request's runs of a function end in the order they were made (a function may stand in
    // a request more than once): the run is its first unfinished one of this request; a stopped
    // request's runs before it stay unfinished. A run benchmarked without a request gets its run
    // here.
    auto at = std::find_if(entry.UnfinishedRuns.begin(), entry.UnfinishedRuns.end(),
                           [this](const TResultsRun& r) { return r.Order >= RequestFirstOrder; });
    if (at == entry.UnfinishedRuns.end()) {
        TResultsRun unprepared;
        // Takes the next number, so the run sorts after those made before it and later searches
        // with the same RequestFirstOrder can match it.
        unprepared.Order = RunOrder++;
        entry.UnfinishedRuns.push_back(std::move(unprepared));
        at = entry.UnfinishedRuns.end() - 1;
    }
    TResultsRun& run = *at;
    run.State = Passed ? TRunState::Finished : TRunState::Failed;
    // Every run of the model has one score per benchmark.
    run.SubResults.assign(R->SubResults.begin(), R->SubResults.end());
    // The resize fills missing scores with NaN. Of three benchmarks where the second fails, the
    // run holds the first score followed by two NaN.
    run.SubResults.resize(static_cast<size_t>(Challenge->BenchmarkCount()), std::numeric_limits<double>::quiet_NaN());
    run.Total = Passed ? R->Total : std::numeric_limits<double>::quiet_NaN();
    run.Noise = Noise;
    // The run is moved out before its emptied place is erased. Runs is a different vector, so
    // growing it leaves the iterator valid.
    entry.Runs.push_back(std::move(run));
    entry.UnfinishedRuns.erase(at);
}

const std::vector<std::string>*
TZentakChallengeManager::PreparedStepTexts(const TZentakChallengeFunction* Function) const
{
    // A function listed twice has two equal sets of texts, so the first match will do.
    for (const auto& [function, texts] : StepTexts)
        if (function == Function)
            return &texts;
    return nullptr;
}

// Looks up without adding anything, unlike ModelEntry, and gives null for a pair the model does
// not know. The pointer leads into the model, so a caller must be done with it before the model
// can change; BuildResultsReport holds the lock meanwhile.
const TResultsFunction* TZentakChallengeManager::FunctionResults(const TZentakChallenge* Challenge,
                                                                 const TZentakChallengeFunction* Function) const
{
    const auto challengeAt = ModelChallenges.find(Challenge);
    const auto functionAt = ModelFunctions.find({Challenge, Function});
    if (challengeAt == ModelChallenges.end() || functionAt == ModelFunctions.end())
        return nullptr;
    return &Model.Challenges[challengeAt->second].Functions[functionAt->second];
}

void TZentakChallengeManager::ValidateFunctions(TZentakChallenge* Challenge,
                                                const TZentakChallengeFunctionArray& Functions)
{
    const auto n = static_cast<int32_t>(Functions.size());
    // Stands outside the bracket, so EndValidation is called only for a request whose
    // BeginValidation returned.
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

// Runs the validators in order and stops at the first that fails. The verdict goes both to the
// function's own status and to the model; a challenge without validators passes.
void TZentakChallengeManager::ValidateFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function)
{
    DoMessage(std::string());
    DoMessage("Validating function " + Function->Name);
    bool passed = true;
    int32_t failedValidator = 0;
    std::vector<std::string> messages;
    const int32_t m = Challenge->ValidatorCount();
    for (int32_t j = 0; j < m; ++j) {
        DoStatus(RunningStepText("validator", j + 1, m, Function->Name), true);
        Lock();
        FailureCount = 0;
        Unlock();
        // Cleared before each validator, so after a failure the list holds only the messages of
        // the validator that failed.
        messages.clear();
        ValidatorMessages = &messages;
        // The pointer leads to a local vector. It is reset at the end of each pass, also by an
        // exception, so that HandleCallbackMessage cannot write to a vector that is gone.
        const ScopeExit stopCollecting([this] { ValidatorMessages = nullptr; });
        if (!RunSource->RunValidator(Challenge, Function, j, *Callback)) {
            // Counted from 1, matching the status text, which leaves 0 to mean that no validator
            // failed.
            failedValidator = j + 1;
            // Sent directly to DoMessage, so this line is neither collected among the validator's
            // messages nor counted toward the cap.
            DoMessage("Validation " + std::to_string(j + 1) + " failed :(");
            passed = false;
            break;
        }
    }
    if (passed)
        messages.clear();
    DoStatus(std::string(), false);
    // Has to be set before the model is updated, since the model's verdict is derived from this
    // status.
    Function->ValidationStatus = ValidationStatusOf[passed ? 1 : 0];
    Lock();
    Bracketed(
        [&] {
            TResultsFunction& entry = ModelEntry(Challenge, Function);
            entry.Validation = VerdictWordsOfStatus(Function->ValidationStatus).Verdict;
            entry.FailedValidator = failedValidator;
            entry.Messages = std::move(messages);
        },
        [&] { Unlock(); });
    if (passed)
        DoMessage("Validation passed");
    DoResultsChanged(Challenge);
}

// Receives the messages of validators and benchmarks alike. The text is collected only while
// ValidateFunction has a list in place.
void TZentakChallengeManager::HandleCallbackMessage(const std::string& Text)
{
    if (ValidatorMessages != nullptr)
        ValidatorMessages->push_back(Text);
    DoMessage(Text);
    Lock();
    // The count is copied under the lock and tested after its release, so the run is not stopped
    // with the lock still held.
    const int32_t count = ++FailureCount;
    Unlock();
    // The message that reaches the cap is still passed on; then the run stops.
    if (count >= kMaxRunMessages)
        AbortAtMessageCap();
}

void TZentakChallengeManager::HandleCallbackProgress(int32_t Position, int32_t Max)
{
    DoProgress(Position, Max);
}

void TZentakChallengeManager::WaitForCounter()
{
    SettleOnCounter();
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
    // Checked here because the vector's own operator[] does no range check; a negative index or
    // one equal to the count throws.
    if (Index < 0 || Index >= ResultCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return Results[static_cast<size_t>(Index)].get();
}

// Counts runs only: a function that was merely validated is in the model but gives false, while an
// unfinished run is enough for true.
bool TZentakChallengeManager::HasResults(TZentakChallenge* Challenge) const
{
    const auto at = ModelChallenges.find(Challenge);
    if (at == ModelChallenges.end())
        return false;
    const std::vector<TResultsFunction>& functions = Model.Challenges[at->second].Functions;
    return std::any_of(functions.begin(), functions.end(),
                       [](const TResultsFunction& f) { return !f.Runs.empty() || !f.UnfinishedRuns.empty(); });
}

double TZentakChallengeManager::GetSpread(TZentakChallenge* Challenge, TZentakChallengeFunction* Function) const
{
    const TResultsFunction* results = FunctionResults(Challenge, Function);
    // NaN says that the model has no entry for the function, and FormatSpread shows it as an empty
    // cell.
    return results ? SpreadCountingFailedRuns(results->Runs) : std::numeric_limits<double>::quiet_NaN();
}

// Drops the records and runs but keeps the model's challenges and functions, so the positions held
// in ModelChallenges and ModelFunctions stay right. Verdicts and extended validations survive too.
// Pointers obtained from GetResult or AddResult are dead afterwards.
void TZentakChallengeManager::ClearResults()
{
    Lock();
    Results.clear();
    StepTexts.clear();
    for (TResultsChallenge& challenge : Model.Challenges)
        for (TResultsFunction& function : challenge.Functions) {
            function.Runs.clear();
            function.UnfinishedRuns.clear();
            // A ranking is computed from runs, so it goes with them.
            function.Ranking.reset();
        }
    Unlock();
}

// Orders records by ascending total, giving 1, -1 or 0. A NaN total, as an unfinished record has,
// makes both comparisons false and yields 0.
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
