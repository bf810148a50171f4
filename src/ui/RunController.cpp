/*
 * Turns the window's validation and benchmark actions into requests to the manager, which must be
 * set before a request is made. The public actions pass their step to RunAction, which admits one
 * at a time and afterwards carries out a close that came in meanwhile. A step sets the visible
 * columns, lets ChooseRunSource pick worker processes or this process, calls the manager and
 * leaves through EndRequest, also on an exception. The workers' idle hook processes window events,
 * so a close can reach DeferClose in the middle of a request; the run flags and the Workers
 * pointer are what it consults.
 */
#include "ui/RunController.h"

#include <memory>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>
#include <QWidget>

#include "engine/MemoryLimit.h"
#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "reports/NoiseWarning.h"
#include "ui/ErrorReporting.h"
#include "ui/ResultsList.h"

namespace {

bool RunsInWorkers = true;
// Unset: the defaults, with one worker per processor.
std::optional<TEngineSettings> EngineSettings;

void WhileWaitingForWorkers()
{
    // Painting and window-system events (a close among them); input waits for the end of the run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void SetWindowRunsInWorkers(bool inWorkers)
{
    RunsInWorkers = inWorkers;
}

void SetWindowEngineSettings(const TEngineSettings& settings)
{
    EngineSettings = settings;
}

TEngineSettings WindowEngineSettings()
{
    return EngineSettings ? *EngineSettings : TEngineSettings();
}

// ---- The actions ----

void TRunController::Validate(bool checkedOnly)
{
    RunAction([this, checkedOnly] { ValidateListed(checkedOnly); });
}

void TRunController::Benchmark(bool checkedOnly)
{
    RunAction([this, checkedOnly] { BenchmarkListed(checkedOnly); });
}

void TRunController::BenchmarkTenTimes()
{
    RunAction([this] {
        Window.Results->ShowColumns(SpreadResultColumns());
        const TZentakChallengeFunctionArray list = Window.ListedFunctions(false);
        const size_t n = list.size();
        // Ten passes, alternately forward and backward, so no function always runs first.
        TZentakChallengeFunctionArray request;
        request.reserve(10 * n);
        // With three functions, i = 0 to 2 picks 0, 1, 2 and i = 3 to 5 picks 2, 1, 0, and so on
        // for 30 entries. An empty list never enters the loop, so nothing is divided by zero.
        for (size_t i = 0; i < 10 * n; ++i)
            request.push_back((i / n) % 2 == 0 ? list[i % n] : list[n - 1 - i % n]);
        RunBenchmarkRequest(request);
    });
}

void TRunController::ValidateEveryChallenge()
{
    RunAction([this] { ForEveryChallenge(&TRunController::ValidateListed, false); });
}

void TRunController::BenchmarkEveryChallenge()
{
    RunAction([this] { ForEveryChallenge(&TRunController::BenchmarkListed, false); });
}

bool TRunController::DeferClose()
{
    if (!RunInProgress)
        return false;
    // The run, and the manager it runs in, are still on the stack below the close.
    CloseAfterRun = true;
    // Workers is null when the request runs in this process; the close then waits until the action
    // ends by itself.
    if (Workers)
        Workers->RequestCancel();
    return true;
}

// ---- The steps ----

void TRunController::RunAction(const std::function<void()>& action)
{
    if (RunInProgress)
        return;
    RunInProgress = true;
    Guarded([&] {
        try {
            // An EAbort without a pending close goes on to Guarded like other exceptions.
            action();
        } catch (const EAbort&) {
            // The window cancelled the run because it closes; there is nobody left to tell.
            if (!CloseAfterRun)
                throw;
            Window.StatusText->clear();
        }
    });
    RunInProgress = false;
    // RunInProgress must be false by now, or DeferClose would put this close off again. The
    // request flag is cleared before the call so that it holds for one close only.
    if (CloseAfterRun) {
        CloseAfterRun = false;
        Window.Form->close();
    }
}

void TRunController::ChooseRunSource(bool inThisProcess)
{
    // Both are reset first, so the early return for this process leaves no worker state behind.
    Workers = nullptr;
    WholeRequestProgress = false;
    if (inThisProcess || !RunsInWorkers) {
        Manager->SetRunSource(nullptr);
        return;
    }
    TEngineSettings settings;
    if (EngineSettings)
        settings = *EngineSettings;
    else {
        // The job count comes first because the memory limit is derived from it.
        settings.Jobs = DefaultJobCount();
        settings.MemoryLimitMB = DefaultMemoryLimitMB(settings.Jobs);
    }
    // Replaces any idle hook that came with the given settings.
    settings.Idle = &WhileWaitingForWorkers;
    auto source = std::make_unique<TWorkerRunSource>(std::move(settings));
    // The plain pointer is taken before ownership moves to the manager; it serves only to cancel.
    Workers = source.get();
    Manager->SetRunSource(std::move(source));
    WholeRequestProgress = true;
}

void TRunController::EndRequest()
{
    // Cleared before the manager gives up the source, so that DeferClose can't reach a source that
    // is gone.
    Workers = nullptr;
    Manager->SetRunSource(nullptr);
    if (WholeRequestProgress) {
        WholeRequestProgress = false;
        Window.Progress->setValue(0);
        Window.Progress->repaint();
    }
}

void TRunController::ValidateListed(bool checkedOnly)
{
    Window.Results->ShowColumns(RunResultColumns());
    const TZentakChallengeFunctionArray request = Window.ListedFunctions(checkedOnly);
    // A No to All answer cleared the flag for this request only.
    const ScopeExit restoreBreakOnFailure([box = Window.BreakOnFailBox] { BreakOnFailure = box->isChecked(); });
    if (TZentakChallenge* C = Window.CurrentChallenge()) {
        // Someone who breaks on a failure steps through the candidate in this process's debugger.
        ChooseRunSource(Window.BreakOnFailBox->isChecked());
        // Declared after restoreBreakOnFailure and therefore run before it: the request ends
        // first, then the flag follows the check box again.
        const ScopeExit endRequest([this] { EndRequest(); });
        Manager->ValidateFunctions(C, request);
    }
    ClearHighlight();
}

void TRunController::BenchmarkListed(bool checkedOnly)
{
    Window.Results->ShowColumns(RunResultColumns());
    RunBenchmarkRequest(Window.ListedFunctions(checkedOnly));
}

void TRunController::RunBenchmarkRequest(const TZentakChallengeFunctionArray& request)
{
    TZentakChallenge* C = Window.CurrentChallenge();
    if (!C)
        return;
    BenchmarkRequestRunning = true;
    ChooseRunSource(false);
    // The number of results before the run is the index of this request's first one, so the noise
    // warning leaves earlier runs out.
    const auto firstRun = static_cast<uint32_t>(Manager->ResultCount());
    {
        // The inner block ends the request before the rows are refreshed: while
        // BenchmarkRequestRunning is set the results list is left alone, and the rows are built
        // once, after it.
        const ScopeExit endRequest([this] {
            BenchmarkRequestRunning = false;
            EndRequest();
        });
        Manager->BenchmarkFunctions(C, request);
    }
    ClearHighlight();
    Window.Results->RefreshResults();
    const std::string warning = NoiseWarning(Manager->ResultsModel(), firstRun);
    // Into the log, where the request's own messages went.
    if (!warning.empty() && Manager->OnMessage)
        Manager->OnMessage(Manager, warning);
}

void TRunController::ForEveryChallenge(void (TRunController::*action)(bool), bool checkedOnly)
{
    const int remembered = Window.Tabs->currentIndex();
    Bracketed(
        [&] {
            // An exception from one tab's action ends the loop, so a run cancelled by a close
            // doesn't go on to the next tab.
            for (int i = 0; i < Window.Tabs->count(); ++i) {
                Window.ShowTab(i);
                (this->*action)(checkedOnly);
            }
        },
        [&] { Window.ShowTab(remembered); });
}

void TRunController::ClearHighlight()
{
    Window.FunctionList->setCurrentRow(-1);
    Window.FunctionList->clearSelection();
}
