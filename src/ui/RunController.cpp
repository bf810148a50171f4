/*
 * Turns the window's validate and benchmark commands into requests to the manager, one at a time.
 * The public actions wrap their work in RunAction, which holds the running flag, catches the abort
 * of a stopped run and performs a postponed close. Inside it a request passes from ChooseRunSource
 * through a manager call to EndRequest, and the source decides whether the work runs in workers or
 * on this thread. Both ways keep the window alive by processing Qt events during the run, so Stop
 * and DeferClose can be entered while an action is still on the stack. They merely set flags and
 * cancel workers; the unwinding is left to the action itself.
 */
#include "ui/RunController.h"

#include <memory>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>
#include <QWidget>

#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "reports/NoiseWarning.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/ResultsList.h"

namespace {

// Both values are shared by the whole process and read when a request starts, so a change takes
// effect with the next request and leaves a running one as it is.
bool RunsInWorkers = true;
TWindowRunOptions RunOptions;

void WhileWaitingForWorkers()
{
    // Every event, the user's too: what would start another request is disabled during a run,
    // and Stop must get through.
    QCoreApplication::processEvents();
}

}  // namespace

// A request in this process: the window's events and a requested stop are taken between two
// validators or benchmarks, since the running one holds the thread.
class TStoppableRunSource : public TRunSource {
public:
    explicit TStoppableRunSource(TRunController& controller) : Controller(controller) {}

    bool RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                      TZentakChallengeCallback& callback) override
    {
        // The base class does the work, and events wait until it has returned. After a stop,
        // BetweenRunsHere leaves by an exception, so the verdict is then not returned to the
        // caller.
        const bool verdict = TRunSource::RunValidator(challenge, function, index, callback);
        Controller.BetweenRunsHere();
        return verdict;
    }

    bool RunExtendedValidation(TZentakChallenge* challenge, TZentakChallengeFunction* function, uint64_t seed,
                               uint64_t count, std::vector<TNumberedFinding>& findings, uint64_t& unjudged,
                               TZentakChallengeCallback& callback) override
    {
        const bool modelled =
            TRunSource::RunExtendedValidation(challenge, function, seed, count, findings, unjudged, callback);
        Controller.BetweenRunsHere();
        return modelled;
    }

    double RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                        TZentakChallengeCallback& callback) override
    {
        const double score = TRunSource::RunBenchmark(challenge, function, index, callback);
        Controller.BetweenRunsHere();
        return score;
    }

private:
    TRunController& Controller;
};

void SetWindowRunsInWorkers(bool inWorkers)
{
    RunsInWorkers = inWorkers;
}

void SetWindowRunOptions(const TWindowRunOptions& options)
{
    RunOptions = options;
}

const TWindowRunOptions& WindowRunOptions()
{
    return RunOptions;
}

TEngineSettings WindowEngineSettings()
{
    TEngineSettings settings =
        InvocationEngineSettings({RunOptions.Jobs, RunOptions.TimeLimitSeconds, RunOptions.MemoryLimitMB});
    // The hook processes the window's events while the workers are busy; without it neither a
    // repaint nor a click on Stop would get through.
    settings.Idle = &WhileWaitingForWorkers;
    return settings;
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

void TRunController::ExtendedValidate(bool checkedOnly)
{
    RunAction([this, checkedOnly] {
        ExtendedValidateListed(checkedOnly);
        // Reached when the step returns normally, which includes an empty request; a stop or a
        // failure leaves by exception and skips it.
        if (Window.ShowFindings)
            Window.ShowFindings();
    });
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
        // i / n is the pass and i % n the place in it; odd passes count from the end. With A, B, C
        // the request starts A B C, C B A, A B C: i = 3 gives pass 1, place 0 and so list[2]. An
        // empty list never enters the loop, so nothing is divided by zero.
        for (size_t i = 0; i < 10 * n; ++i)
            request.push_back((i / n) % 2 == 0 ? list[i % n] : list[n - 1 - i % n]);
        RunBenchmarkRequest(request);
    });
}

void TRunController::ValidateEveryChallenge()
{
    RunAction([this] {
        const int remembered = Window.Tabs->currentIndex();
        Bracketed(
            [&] {
                // Every tab's request first, so the workers plan them together.
                std::vector<int> tabs;
                std::vector<TValidationRequest> requests;
                for (int i = 0; i < Window.Tabs->count(); ++i) {
                    // The tab must be shown first, because CurrentChallenge and ListedFunctions
                    // answer for the selected tab.
                    Window.ShowTab(i);
                    if (TZentakChallenge* C = Window.CurrentChallenge()) {
                        tabs.push_back(i);
                        requests.push_back(TValidationRequest{C, Window.ListedFunctions(false)});
                    }
                }
                ChooseRunSource(Window.BreakOnFailBox->isChecked());
                // Scope exits run in reverse order: the break flag is restored first, then the
                // source is released. One source serves the requests of the whole loop, so it must
                // not be released between two tabs.
                const ScopeExit endRequest([this] { EndRequest(); });
                if (Workers)
                    Workers->ExpectValidations(requests);
                const ScopeExit restoreBreakOnFailure(
                    [box = Window.BreakOnFailBox] { BreakOnFailure = box->isChecked(); });
                for (size_t k = 0; k < requests.size(); ++k) {
                    Window.ShowTab(tabs[k]);
                    Window.Results->ShowColumns(RunResultColumns());
                    Manager->ValidateFunctions(requests[k].Challenge, requests[k].Functions);
                    ClearHighlight();
                    // A No to All answer cleared the flag for this challenge only.
                    BreakOnFailure = Window.BreakOnFailBox->isChecked();
                }
            },
            [&] { Window.ShowTab(remembered); });
    });
}

void TRunController::BenchmarkEveryChallenge()
{
    RunAction([this] { ForEveryChallenge(&TRunController::BenchmarkListed, false); });
}

void TRunController::ExtendedValidateEveryChallenge()
{
    RunAction([this] {
        ForEveryChallenge(&TRunController::ExtendedValidateListed, false);
        if (Window.ShowFindings)
            Window.ShowFindings();
    });
}

void TRunController::Stop()
{
    // A second Stop changes nothing: the flag stays set until RunAction clears it.
    if (!RunInProgress || StopRequested)
        return;
    StopRequested = true;
    // Workers are told to cancel at once. For a run in this process the flag alone counts, and
    // BetweenRunsHere reads it after the current step.
    if (Workers)
        Workers->RequestCancel();
    Window.StatusText->setText(RunsHere() ? "Stopping once the running step returns" : "Stopping");
    Window.StatusText->repaint();
}

bool TRunController::DeferClose()
{
    if (!RunInProgress)
        return false;
    // The run, and the manager it runs in, are still on the stack below the close.
    CloseAfterRun = true;
    // Stop returns early when a stop was already requested, so the closing text is set here
    // afterwards and replaces the stopping text in both cases.
    Stop();
    Window.StatusText->setText(RunsHere() ? "Closing once the running step returns" : "Closing");
    Window.StatusText->repaint();
    return true;
}

// ---- The steps ----

void TRunController::RunAction(const std::function<void()>& action)
{
    // Events are processed during a run, so another action could be entered from within this one;
    // it is dropped here, not queued.
    if (RunInProgress)
        return;
    RunInProgress = true;
    StopRequested = false;
    if (Window.RunStateChanged)
        Window.RunStateChanged(true);
    Guarded([&] {
        try {
            action();
        } catch (const EAbort&) {
            // An abort that nobody requested through Stop is passed on to Guarded like other
            // failures.
            if (!StopRequested)
                throw;
            // When the window closes, there is nobody left to tell.
            if (!CloseAfterRun && Window.Log) {
                Window.Log(std::string());
                Window.Log("Stopped: what ran before is kept");
            }
        }
    });
    // The flags are cleared before the callback and before the close. A DeferClose asked during
    // Form->close() must find no run in progress, or it would postpone the close again.
    RunInProgress = false;
    StopRequested = false;
    Window.StatusText->clear();
    if (Window.RunStateChanged)
        Window.RunStateChanged(false);
    if (CloseAfterRun) {
        CloseAfterRun = false;
        Window.Form->close();
    }
}

void TRunController::ChooseRunSource(bool inThisProcess)
{
    // Cleared before the source is replaced, so Workers does not point at a former source. It
    // stays null for a run in this process, which is what RunsHere tests.
    Workers = nullptr;
    WholeRequestProgress = false;
    if (inThisProcess || !RunsInWorkers) {
        Manager->SetRunSource(std::make_unique<TStoppableRunSource>(*this));
        return;
    }
    auto source = std::make_unique<TWorkerRunSource>(WindowEngineSettings());
    // The plain pointer is taken before the move hands ownership to the manager; afterwards the
    // unique_ptr is empty.
    Workers = source.get();
    Manager->SetRunSource(std::move(source));
    WholeRequestProgress = true;
}

void TRunController::EndRequest()
{
    // The pointer is dropped before the manager lets go of the source it points to, so a later
    // Stop cannot reach a source that is gone.
    Workers = nullptr;
    Manager->SetRunSource(nullptr);
    // A step that failed leaves its busy status standing.
    Window.StatusText->clear();
    if (WholeRequestProgress) {
        WholeRequestProgress = false;
        Window.Progress->setValue(0);
        Window.Progress->repaint();
    }
}

void TRunController::BetweenRunsHere()
{
    QCoreApplication::processEvents();
    // The exception unwinds through the manager's loop and the scope exits up to RunAction, which
    // recognizes it by StopRequested.
    if (StopRequested)
        throw EAbort("Operation aborted");
}

// An empty request yields false even when there is no log to write to, so callers can rely on the
// result alone.
bool TRunController::Requested(const TZentakChallengeFunctionArray& request, const char* action)
{
    // Otherwise the click seems to do nothing at all.
    if (request.empty() && Window.Log)
        Window.Log(std::string("No function selected: check the functions to ") + action + " in the list first");
    return !request.empty();
}

void TRunController::ValidateListed(bool checkedOnly)
{
    Window.Results->ShowColumns(RunResultColumns());
    const TZentakChallengeFunctionArray request = Window.ListedFunctions(checkedOnly);
    // A No to All answer cleared the flag for this request only.
    const ScopeExit restoreBreakOnFailure([box = Window.BreakOnFailBox] { BreakOnFailure = box->isChecked(); });
    TZentakChallenge* C = Window.CurrentChallenge();
    if (C && Requested(request, "validate")) {
        // Someone who breaks on a failure steps through the candidate in this process's debugger.
        ChooseRunSource(Window.BreakOnFailBox->isChecked());
        // Declared after the restoring of the break flag and so run before it; it also covers a
        // request that ends by an exception.
        const ScopeExit endRequest([this] { EndRequest(); });
        Manager->ValidateFunctions(C, request);
    }
    ClearHighlight();
}

void TRunController::ExtendedValidateListed(bool checkedOnly)
{
    const TZentakChallengeFunctionArray request = Window.ListedFunctions(checkedOnly);
    TZentakChallenge* C = Window.CurrentChallenge();
    if (C && Requested(request, "validate beyond the tables")) {
        // The break box has no say here: false leaves the choice to RunsInWorkers alone.
        ChooseRunSource(false);
        const ScopeExit endRequest([this] { EndRequest(); });
        if (Window.Log) {
            Window.Log(std::string());
            Window.Log(ExtendedValidationHeading(RunOptions.Seed, RunOptions.TextCount));
        }
        Manager->ExtendedValidateFunctions(C, request, RunOptions.Seed, RunOptions.TextCount);
    }
    ClearHighlight();
}

void TRunController::BenchmarkListed(bool checkedOnly)
{
    Window.Results->ShowColumns(RunResultColumns());
    const TZentakChallengeFunctionArray request = Window.ListedFunctions(checkedOnly);
    if (Requested(request, "benchmark"))
        RunBenchmarkRequest(request);
}

void TRunController::RunBenchmarkRequest(const TZentakChallengeFunctionArray& request)
{
    TZentakChallenge* C = Window.CurrentChallenge();
    if (!C)
        return;
    BenchmarkRequestRunning = true;
    // Taken before the request starts, so that the noise warning below can tell this request's
    // runs from earlier ones in the same results.
    const uint32_t firstRun = Manager->NextRunOrder();
    Bracketed(
        [&] {
            ChooseRunSource(false);
            Manager->BenchmarkFunctions(C, request);
        },
        [&] {
            // Must be cleared before RefreshResults, since the results list is left alone while
            // this flag is set.
            BenchmarkRequestRunning = false;
            EndRequest();
            ClearHighlight();
            // The rows of what ran before a stop or a failure, too.
            Window.Results->RefreshResults();
        });
    const std::string warning = NoiseWarning(Manager->ResultsModel(), firstRun);
    // Into the log, where the request's own messages went.
    if (!warning.empty() && Window.Log)
        Window.Log(warning);
}

// The member function makes a request of its own per tab, with a new run source, unlike
// ValidateEveryChallenge, which gathers the requests first. A stop leaves the loop by exception,
// so the remaining tabs are not started.
void TRunController::ForEveryChallenge(void (TRunController::*action)(bool), bool checkedOnly)
{
    const int remembered = Window.Tabs->currentIndex();
    Bracketed(
        [&] {
            for (int i = 0; i < Window.Tabs->count(); ++i) {
                Window.ShowTab(i);
                (this->*action)(checkedOnly);
            }
        },
        [&] { Window.ShowTab(remembered); });
}

void TRunController::ClearHighlight()
{
    // Qt keeps the current row and the selection separately, so both are reset.
    Window.FunctionList->setCurrentRow(-1);
    Window.FunctionList->clearSelection();
}
