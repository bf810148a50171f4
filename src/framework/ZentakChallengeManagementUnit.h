// The challenge manager: runs validation and benchmark requests over chosen functions of one
// challenge, keeps one result record per benchmark run and the results model of everything it
// ran, computes spreads of repeated runs and composes the benchmark and validation reports from
// its model. The composition and the cell
// formatters it uses are in ReportCompositionUnit.{h,cpp}; this header brings the formatters
// along for the views that show results.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ReportCompositionUnit.h"
#include "framework/RunNoise.h"
#include "framework/RunSource.h"
#include "framework/ZentakChallengeUnit.h"
#include "reports/ResultsModel.h"
#include "reports/ResultsStatistics.h"

class TReportWriter;
class TZentakChallengeManager;

using TZentakChallengeFunctionArray = std::vector<TZentakChallengeFunction*>;
// One score per benchmark of the challenge, in benchmark order; NaN when not run or failed.
using TSubBenchmarkResultArray = std::vector<double>;

// One benchmark run of one function.
struct TFunctionResultRec {
    TZentakChallenge* Challenge = nullptr;
    TZentakChallengeFunction* Function = nullptr;
    TSubBenchmarkResultArray SubResults;
    // NaN until the run finishes; then the sum of the scores, or kFailedTotal.
    double Total = std::numeric_limits<double>::quiet_NaN();
};

// The identity of a registered function and of a challenge as the results model holds them,
// without any results.
TResultsFunction DescribeFunction(const TZentakChallengeFunction& Function);
TResultsChallenge DescribeChallenge(TZentakChallenge& Challenge);

enum TReportKind : uint8_t { rkBenchmark = 0, rkValidation = 1 };

extern const char* const ReportTitles[2];
extern const char* const RankingReportTitle;

// Maps the outcome of a validation run to the stored status.
extern const TValidationStatus ValidationStatusOf[2];

using TBeginRunEvent = std::function<void(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                                          TZentakChallengeFunction* Function, int32_t Index, int32_t Count)>;
using TMessageEvent = std::function<void(TZentakChallengeManager* Sender, const std::string& Text)>;
using TProgressEvent = std::function<void(TZentakChallengeManager* Sender, int32_t Position, int32_t Max)>;
using TResultsChangedEvent = std::function<void(TZentakChallengeManager* Sender, TZentakChallenge* Challenge)>;
using TStatusEvent = std::function<void(TZentakChallengeManager* Sender, const std::string& Text, bool Busy)>;

class TZentakChallengeManager {
public:
    TZentakChallengeManager();
    virtual ~TZentakChallengeManager();
    TZentakChallengeManager(const TZentakChallengeManager&) = delete;
    TZentakChallengeManager& operator=(const TZentakChallengeManager&) = delete;

    // Benchmarks each function in order. All result records exist before the first benchmark;
    // a quarter-second settle wait precedes the runs; the process priority is raised for the
    // runs and restored on every path out. Each run's disturbance enters the model with it, and
    // the challenge's ranking is brought up to date at the end.
    void BenchmarkFunctions(TZentakChallenge* Challenge, const TZentakChallengeFunctionArray& Functions);
    // Validates each function in order; a function stops at its first failing validator.
    void ValidateFunctions(TZentakChallenge* Challenge, const TZentakChallengeFunctionArray& Functions);
    // Validates each function against its challenge's exact model on texts 0 .. Count - 1 of the
    // Seed's generated sequence: its findings as messages (at most five per kind, smallest first,
    // and a summary line) and in the results model. The contest's verdict does not change.
    void ExtendedValidateFunctions(TZentakChallenge* Challenge, const TZentakChallengeFunctionArray& Functions,
                                   uint64_t Seed, uint64_t Count);
    // Where the runs of later requests take place; null: in this process, one after the other.
    void SetRunSource(std::unique_ptr<TRunSource> Source);

    // The records of every benchmark run, made before a request's first run with NaN and
    // written as the run goes; the run enters the model from its record when it ends, and every
    // view, report and file reads the model.
    int32_t ResultCount() const;
    // The Index-th record in order of creation; EListError outside the list.
    TFunctionResultRec* GetResult(int32_t Index) const;
    // True as soon as a benchmark request for the challenge has begun.
    bool HasResults(TZentakChallenge* Challenge) const;
    // SpreadCountingFailedRuns over the function's runs.
    double GetSpread(TZentakChallenge* Challenge, TZentakChallengeFunction* Function) const;
    // The Order the next run prepared will have: runs from here on belong to requests not yet
    // begun.
    uint32_t NextRunOrder() const { return RunOrder; }
    void ClearResults();

    // What this manager has seen of each function it validated or benchmarked: the verdict of
    // its last finished validation (with the failing validator and its messages) and its
    // finished runs. Challenges and functions stand in the order they were first run here.
    const TResultsReport& ResultsModel() const { return Model; }
    // The function's part of the model; nullptr when the manager has not run it.
    const TResultsFunction* FunctionResults(const TZentakChallenge* Challenge,
                                            const TZentakChallengeFunction* Function) const;

    // Writes the whole report through the writer. Every opened section, table and row is closed
    // again when a step inside fails; the failure then passes on.
    void WriteReport(const TZentakChallengeArray& Challenges, TReportWriter& Writer, TReportKind Kind);
    // The ranking report: the machine description, the warning when the machine was not quiet,
    // and per challenge with runs one row per function by rank (the unranked after, with the
    // reason); "Nothing was benchmarked." without any runs.
    void WriteRankingReport(const TZentakChallengeArray& Challenges, TReportWriter& Writer);

    // Bracket every reading of the results. All work runs on the main thread, so they lock nothing.
    void Lock() {}
    void Unlock() {}

    // Order of report rows: ascending Total; 0 for the same record.
    static int32_t CompareTotals(const TFunctionResultRec* a, const TFunctionResultRec* b);

    TBeginRunEvent OnBeginBenchmark;
    TMessageEvent OnMessage;
    TProgressEvent OnProgress;
    TResultsChangedEvent OnResultsChanged;
    TStatusEvent OnStatus;
    TBeginRunEvent OnBeginValidation;

protected:
    virtual void DoBeginBenchmark(TZentakChallenge* Challenge, TZentakChallengeFunction* Function, int32_t Index,
                                  int32_t Count);
    virtual void DoMessage(const std::string& Text);
    virtual void DoProgress(int32_t Position, int32_t Max);
    virtual void DoResultsChanged(TZentakChallenge* Challenge);
    virtual void DoStatus(const std::string& Text, bool Busy);
    virtual void DoBeginValidation(TZentakChallenge* Challenge, TZentakChallengeFunction* Function, int32_t Index,
                                   int32_t Count);

    // The moment shown as "Generated on:" in reports; tests override it.
    virtual std::time_t ReportTime() const;

    TFunctionResultRec* AddResult(TZentakChallenge* Challenge, TZentakChallengeFunction* Function);
    void BenchmarkFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function, TFunctionResultRec* R);
    void ValidateFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function);
    // Busy wait of a quarter second on the performance counter, so the timed runs start on a
    // processor that has left any power-saving state.
    void WaitForCounter();
    void RaisePriority();
    void LowerPriority();
    void HandleCallbackMessage(const std::string& Text);
    void HandleCallbackProgress(int32_t Position, int32_t Max);

    std::unique_ptr<TZentakChallengeCallback> Callback;
    std::unique_ptr<TRunSource> RunSource;
    std::unique_ptr<TNoiseProbe> NoiseProbe;
    // This program's nice value before the running benchmark request raised any priority.
    int32_t BaseNice = 0;
    // Messages since the current validator or benchmark run began.
    int32_t FailureCount = 0;
    std::vector<std::unique_ptr<TFunctionResultRec>> Results;
    // Where the messages of the running validator are collected; null outside validators.
    std::vector<std::string>* ValidatorMessages = nullptr;

private:
    // The function's entry in the model, made (with its identity and no results) on first use.
    TResultsFunction& ModelEntry(TZentakChallenge* Challenge, TZentakChallengeFunction* Function);
    // The one place a run ends: its record's scores and total, and its disturbance, go into the
    // function's unfinished run, which moves to its runs; both were made before the first run,
    // so nothing is allocated between the timed runs.
    void RecordFinishedRun(TZentakChallenge* Challenge, TZentakChallengeFunction* Function, const TFunctionResultRec* R,
                           bool Passed, const std::optional<TResultsRunNoise>& Noise);
    // The status texts of the running request's benchmark steps, made before its first run.
    const std::vector<std::string>* PreparedStepTexts(const TZentakChallengeFunction* Function) const;

    TResultsReport Model;
    // Where each challenge and each function stands in Model.
    std::map<const TZentakChallenge*, size_t> ModelChallenges;
    std::map<std::pair<const TZentakChallenge*, const TZentakChallengeFunction*>, size_t> ModelFunctions;
    // The Order of the next run prepared.
    uint32_t RunOrder = 0;
    // The Order of the running request's first run.
    uint32_t RequestFirstOrder = 0;
    std::vector<std::pair<const TZentakChallengeFunction*, std::vector<std::string>>> StepTexts;

    void WriteMachineDescription(TReportWriter& Writer);
    void WriteRankingSection(const TResultsChallenge& Challenge, TReportWriter& Writer);
    void WriteChallengeSection(TZentakChallenge* Challenge, TReportWriter& Writer, TReportKind Kind);
    // The function rows of one challenge's table, read under the results lock.
    void WriteResultRows(TZentakChallenge* Challenge, TReportWriter& Writer, TReportKind Kind);
    void WriteBenchmarkRow(const TResultsFunction& F, const TResultsRun& Run, TReportWriter& Writer);
    void WriteValidationRow(TZentakChallenge* Challenge, const TZentakChallengeFunction* F, TReportWriter& Writer);
};
