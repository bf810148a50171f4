// The main window's validation and benchmark actions, for the current tab or for every tab.
#include "ui/MainFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTabBar>

#include "ui/ErrorReporting.h"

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
    if (TZentakChallenge* C = CurrentChallenge())
        Manager->ValidateFunctions(C, request);
    CheckListBoxFunction->setCurrentRow(-1);
    CheckListBoxFunction->clearSelection();
}

void TMainForm::RunBenchmarkRequest(const TZentakChallengeFunctionArray& request)
{
    TZentakChallenge* C = CurrentChallenge();
    if (!C)
        return;
    BenchmarkRunning = true;
    try {
        Manager->BenchmarkFunctions(C, request);
    } catch (...) {
        BenchmarkRunning = false;
        throw;
    }
    BenchmarkRunning = false;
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
    Guarded([this] { ValidateListed(true); });
}

void TMainForm::ButtonValidateAllClick()
{
    Guarded([this] { ValidateListed(false); });
}

void TMainForm::ButtonBenchmarkSelClick()
{
    Guarded([this] { BenchmarkListed(true); });
}

void TMainForm::ButtonBenchmarkAllClick()
{
    Guarded([this] { BenchmarkListed(false); });
}

void TMainForm::ButtonBenchmarkSpreadClick()
{
    Guarded([this] {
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
    Guarded([this] { ForEveryChallenge(&TMainForm::ValidateListed, false); });
}

void TMainForm::MenuItemBenchmarkClick()
{
    Guarded([this] { ForEveryChallenge(&TMainForm::BenchmarkListed, false); });
}

void TMainForm::MenuItemExitClick()
{
    QApplication::quit();
}
