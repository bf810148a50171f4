// The main window's validation, extended validation and benchmark actions: the requests they
// make of the window's manager, where those run (worker processes or this process), one action
// at a time, a Stop, and a close of the window during a run, which stops the run and closes the
// window after it.
#pragma once

#include <cstdint>
#include <functional>

#include "console/ZentakConsoleUnit.h"
#include "engine/WorkerRunSource.h"
#include "framework/ZentakChallengeManagementUnit.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QTabBar;
class QWidget;
class TResultsListController;

// Where the window's requests run: in worker processes (the default), so that a candidate that
// crashes, exits or hangs costs one verdict and not the window; or in the window's own process,
// for test programs whose challenges keep their state there.
void SetWindowRunsInWorkers(bool inWorkers);

// What the window's later requests run with, as the console's -j, -t, -m, -n and -seed give
// them: the engine's choices and the generated texts of an extended validation; the console's
// defaults until the run settings dialog changes them.
struct TWindowRunOptions {
    // 0: one worker per processor of the affinity mask.
    int32_t Jobs = 0;
    int32_t TimeLimitSeconds = kDefaultTimeLimitSeconds;
    // 0: the default for the number of workers.
    int32_t MemoryLimitMB = 0;
    uint64_t TextCount = TZentakConsoleModeApplication::kDefaultTextCount;
    uint64_t Seed = TZentakConsoleModeApplication::kDefaultSeed;
};
void SetWindowRunOptions(const TWindowRunOptions& options);
const TWindowRunOptions& WindowRunOptions();
// The engine settings of the window's next request (every library loaded so far among them);
// the idle hook is the window's own.
TEngineSettings WindowEngineSettings();

// The parts of the window that the actions read and update.
struct TRunWindow {
    // Closed once a run that a close waited for has unwound.
    QWidget* Form = nullptr;
    QTabBar* Tabs = nullptr;
    QListWidget* FunctionList = nullptr;
    QCheckBox* BreakOnFailBox = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* StatusText = nullptr;
    TResultsListController* Results = nullptr;
    // The challenge of the selected tab; nullptr when none is registered.
    std::function<TZentakChallenge*()> CurrentChallenge;
    // The functions the list carries, in list order: all or the checked ones.
    std::function<TZentakChallengeFunctionArray(bool checkedOnly)> ListedFunctions;
    // Selects a tab from code and shows its challenge.
    std::function<void(int tab)> ShowTab;
    // A line of the window's log.
    std::function<void(const std::string& line)> Log;
    // At the start (true) and the end (false) of every action: the window disables what would
    // start another request and enables Stop, and back.
    std::function<void(bool running)> RunStateChanged;
    // After an extended validation action: the window shows the findings.
    std::function<void()> ShowFindings;
};

class TRunController {
public:
    explicit TRunController(TRunWindow window) : Window(std::move(window)) {}

    void SetManager(TZentakChallengeManager* manager) { Manager = manager; }

    // The actions of the current tab; checkedOnly: the checked functions, else all.
    void Validate(bool checkedOnly);
    void Benchmark(bool checkedOnly);
    // Against the challenge's exact model on generated texts, as the console's -vx.
    void ExtendedValidate(bool checkedOnly);
    // Every function ten times, alternately forward and backward.
    void BenchmarkTenTimes();
    // Every challenge's functions, planned together as one command over all challenges; each
    // tab is shown while its challenge runs, then the tab that was selected.
    void ValidateEveryChallenge();
    // The action on every tab in turn, then back on the tab that was selected.
    void BenchmarkEveryChallenge();
    void ExtendedValidateEveryChallenge();

    // From the start to the end of an action.
    bool Running() const { return RunInProgress; }
    // True only inside a benchmark action; the results list is then left alone.
    bool BenchmarkRunning() const { return BenchmarkRequestRunning; }
    // The progress bar shows the whole request (settled units, or benchmarked functions), so
    // the end of each step does not reset it.
    bool RequestWideProgress() const { return WholeRequestProgress; }
    // True while the running request runs in this process: a Stop then waits for the running
    // validator or benchmark to return.
    bool RunsHere() const { return RunInProgress && Workers == nullptr; }

    // Stops the running action: its workers are ended, what it finished is kept, and the log
    // says it was stopped. In this process, once the running validator or benchmark returns.
    void Stop();
    // A close of the window: true when it must wait for the running action, which is then
    // stopped; the window closes when the action has unwound.
    bool DeferClose();

private:
    // One user action that makes requests. A failure is shown; a stopped run is logged, and
    // not shown when the window closes.
    void RunAction(const std::function<void()>& action);
    // The source of the next request: this process when asked or when the window does not use
    // workers, else a new worker source whose idle hook keeps the window answering.
    void ChooseRunSource(bool inThisProcess);
    // The end of a request, however it ended.
    void EndRequest();
    // Between two validators or benchmarks of a request in this process: the window's events,
    // and a requested stop.
    void BetweenRunsHere();
    // False, and the log says so, for an empty request of the action ("validate").
    bool Requested(const TZentakChallengeFunctionArray& request, const char* action);
    void ValidateListed(bool checkedOnly);
    void BenchmarkListed(bool checkedOnly);
    void ExtendedValidateListed(bool checkedOnly);
    void RunBenchmarkRequest(const TZentakChallengeFunctionArray& request);
    void ForEveryChallenge(void (TRunController::*action)(bool), bool checkedOnly);
    // No entry of the function list stays highlighted after a run.
    void ClearHighlight();

    TRunWindow Window;
    TZentakChallengeManager* Manager = nullptr;
    bool RunInProgress = false;
    bool CloseAfterRun = false;
    bool StopRequested = false;
    bool BenchmarkRequestRunning = false;
    bool WholeRequestProgress = false;
    // The source of the running request when it runs in workers; the manager owns it.
    TWorkerRunSource* Workers = nullptr;

    friend class TStoppableRunSource;
};
