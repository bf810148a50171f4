// The main window's validation and benchmark actions, for the current tab or for every tab, and
// where their requests run.
#include "ui/MainFormUnit.h"

#include <optional>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabBar>

#include "platform/Exceptions.h"
#include "ui/ErrorReporting.h"
#include "ui/SaveDialog.h"

namespace {

bool RunsInWorkers = true;
// Unset: the defaults, with one worker per processor.
std::optional<TEngineSettings> EngineSettings;

}  // namespace

void SetWindowRunsInWorkers(bool inWorkers)
{
    RunsInWorkers = inWorkers;
}

void SetWindowEngineSettings(const TEngineSettings& settings)
{
    EngineSettings = settings;
}

void TMainForm::RunAction(const std::function<void()>& action)
{
    if (RunInProgress)
        return;
    RunInProgress = true;
    Guarded([&] {
        try {
            action();
        } catch (const EAbort&) {
            // The window cancelled the run because it closes; there is nobody left to tell.
            if (!CloseAfterRun)
                throw;
            StatusBarText->clear();
        }
    });
    RunInProgress = false;
    if (CloseAfterRun) {
        CloseAfterRun = false;
        close();
    }
}

void TMainForm::ChooseRunSource(bool inThisProcess)
{
    Workers = nullptr;
    RequestWideProgress = false;
    if (inThisProcess || !RunsInWorkers) {
        Manager->SetRunSource(nullptr);
        return;
    }
    TEngineSettings settings;
    if (EngineSettings)
        settings = *EngineSettings;
    else
        settings.Jobs = DefaultJobCount();
    settings.Idle = [this] { WhileWaitingForWorkers(); };
    auto source = std::make_unique<TWorkerRunSource>(std::move(settings));
    Workers = source.get();
    Manager->SetRunSource(std::move(source));
    RequestWideProgress = true;
}

void TMainForm::EndRequest()
{
    Workers = nullptr;
    Manager->SetRunSource(nullptr);
    if (RequestWideProgress) {
        RequestWideProgress = false;
        ProgressBar->setValue(0);
        ProgressBar->repaint();
    }
}

void TMainForm::WhileWaitingForWorkers()
{
    // Painting and window-system events (a close among them); input waits for the end of the run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!RunInProgress) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The run, and the manager it runs in, are still on the stack below this event.
    event->ignore();
    CloseAfterRun = true;
    if (Workers)
        Workers->RequestCancel();
}

void TMainForm::ValidateListed(bool checkedOnly)
{
    VisibleColumns = RunResultColumns();
    RebuildResultColumns();
    const TZentakChallengeFunctionArray request = ListedFunctions(checkedOnly);
    // A No to All answer cleared the flag for this request only.
    struct TRestoreBreakOnFailure {
        const QCheckBox* Box;
        ~TRestoreBreakOnFailure() { BreakOnFailure = Box->isChecked(); }
    } restore{BreakOnFailCheckBox};
    if (TZentakChallenge* C = CurrentChallenge()) {
        // Someone who breaks on a failure steps through the candidate in this process's debugger.
        ChooseRunSource(BreakOnFailCheckBox->isChecked());
        struct TEndRequest {
            TMainForm* Form;
            ~TEndRequest() { Form->EndRequest(); }
        } endRequest{this};
        Manager->ValidateFunctions(C, request);
    }
    CheckListBoxFunction->setCurrentRow(-1);
    CheckListBoxFunction->clearSelection();
}

void TMainForm::RunBenchmarkRequest(const TZentakChallengeFunctionArray& request)
{
    TZentakChallenge* C = CurrentChallenge();
    if (!C)
        return;
    BenchmarkRunning = true;
    ChooseRunSource(false);
    try {
        Manager->BenchmarkFunctions(C, request);
    } catch (...) {
        BenchmarkRunning = false;
        EndRequest();
        throw;
    }
    BenchmarkRunning = false;
    EndRequest();
    CheckListBoxFunction->setCurrentRow(-1);
    CheckListBoxFunction->clearSelection();
    RefreshResults();
}

void TMainForm::BenchmarkListed(bool checkedOnly)
{
    VisibleColumns = RunResultColumns();
    RebuildResultColumns();
    RunBenchmarkRequest(ListedFunctions(checkedOnly));
}

void TMainForm::ForEveryChallenge(void (TMainForm::*action)(bool), bool checkedOnly)
{
    const int remembered = TabControlTabs->currentIndex();
    struct TReturnToTab {
        TMainForm* Form;
        int Tab;
        ~TReturnToTab()
        {
            Form->SelectTab(Tab);
            Form->RefreshChallenge();
        }
    } returnToTab{this, remembered};
    for (int i = 0; i < TabControlTabs->count(); ++i) {
        SelectTab(i);
        RefreshChallenge();
        (this->*action)(checkedOnly);
    }
}

void TMainForm::ButtonValidateSelClick()
{
    RunAction([this] { ValidateListed(true); });
}

void TMainForm::ButtonValidateAllClick()
{
    RunAction([this] { ValidateListed(false); });
}

void TMainForm::ButtonBenchmarkSelClick()
{
    RunAction([this] { BenchmarkListed(true); });
}

void TMainForm::ButtonBenchmarkAllClick()
{
    RunAction([this] { BenchmarkListed(false); });
}

void TMainForm::ButtonBenchmarkSpreadClick()
{
    RunAction([this] {
        VisibleColumns = SpreadResultColumns();
        RebuildResultColumns();
        const TZentakChallengeFunctionArray list = ListedFunctions(false);
        const size_t n = list.size();
        // Ten passes, alternately forward and backward, so no function always runs first.
        TZentakChallengeFunctionArray request;
        request.reserve(10 * n);
        for (size_t i = 0; i < 10 * n; ++i)
            request.push_back((i / n) % 2 == 0 ? list[i % n] : list[n - 1 - i % n]);
        RunBenchmarkRequest(request);
    });
}

void TMainForm::MenuItemValidateClick()
{
    RunAction([this] { ForEveryChallenge(&TMainForm::ValidateListed, false); });
}

void TMainForm::MenuItemBenchmarkClick()
{
    RunAction([this] { ForEveryChallenge(&TMainForm::BenchmarkListed, false); });
}

void TMainForm::MenuItemExitClick()
{
    QApplication::quit();
}

void TMainForm::MenuItemLoadCandidatesClick()
{
    Guarded([this] {
        // Registering while a request walks the function list would pull it from under it.
        if (RunInProgress)
            return;
        const std::string file =
            ExecuteOpenDialog(this, "Load candidates", "Candidate libraries (*.so)|*.so|All files (*)|*");
        if (file.empty())
            return;
        TEngineSettings settings;
        if (EngineSettings)
            settings = *EngineSettings;
        LoadCandidateLibraryAfterTrial(settings, file);
        RefreshChallenge();
    });
}
