// The main window's validation and benchmark actions: the requests they make of the window's
// manager, where those run (worker processes or this process), one action at a time, and a
// close of the window during a run, which cancels the run and closes the window after it.
#pragma once

#include <functional>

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
// The workers' settings for later requests (the idle hook is the window's own). By default one
// worker per processor of the affinity mask, the default time limit and this executable.
void SetWindowEngineSettings(const TEngineSettings& settings);
// The settings given, else the defaults.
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
};

class TRunController {
public:
    explicit TRunController(TRunWindow window) : Window(std::move(window)) {}

    void SetManager(TZentakChallengeManager* manager) { Manager = manager; }

    // The actions of the current tab; checkedOnly: the checked functions, else all.
    void Validate(bool checkedOnly);
    void Benchmark(bool checkedOnly);
    // Every function ten times, alternately forward and backward.
    void BenchmarkTenTimes();
    // The action on every tab in turn, then back on the tab that was selected.
    void ValidateEveryChallenge();
    void BenchmarkEveryChallenge();

    // From the start to the end of an action. Events come in while workers run, so a second
    // action then is ignored.
    bool Running() const { return RunInProgress; }
    // True only inside a benchmark action; the results list is then left alone.
    bool BenchmarkRunning() const { return BenchmarkRequestRunning; }
    // The progress bar shows the whole request (settled units, or benchmarked functions), so
    // the end of each step does not reset it.
    bool RequestWideProgress() const { return WholeRequestProgress; }

    // A close of the window: true when it must wait for the running action, which is then
    // cancelled; the window closes when the action has unwound.
    bool DeferClose();

private:
    // One user action that makes requests. A failure is shown; a run cancelled because the
    // window closes is not.
    void RunAction(const std::function<void()>& action);
    // The source of the next request: this process when asked or when the window does not use
    // workers, else a new worker source whose idle hook keeps the window painting.
    void ChooseRunSource(bool inThisProcess);
    // The end of a request, however it ended.
    void EndRequest();
    void ValidateListed(bool checkedOnly);
    void BenchmarkListed(bool checkedOnly);
    void RunBenchmarkRequest(const TZentakChallengeFunctionArray& request);
    void ForEveryChallenge(void (TRunController::*action)(bool), bool checkedOnly);
    // No entry of the function list stays highlighted after a run.
    void ClearHighlight();

    TRunWindow Window;
    TZentakChallengeManager* Manager = nullptr;
    bool RunInProgress = false;
    bool CloseAfterRun = false;
    bool BenchmarkRequestRunning = false;
    bool WholeRequestProgress = false;
    // The source of the running request when it runs in workers; the manager owns it.
    TWorkerRunSource* Workers = nullptr;
};
