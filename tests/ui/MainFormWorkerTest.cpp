// The main window with its requests in worker processes: over two small challenges that this
// test program registers for its workers too, with candidates that abort, hang or answer
// wrongly. A fault costs one verdict and never the window; closing the window during a run ends
// the run and every worker.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "framework/ZentakChallengeManagementUnit.h"
#include "support/QtApplication.h"
#include "support/TestChallenge.h"
#include "support/WindowTestEnvironment.h"
#include "support/WorkerSupport.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"

namespace {

using Strings = std::vector<std::string>;
using TCandidate = int32_t (*)(const char* S, int32_t& Code);

// Validator and benchmark calls made in this process; the workers' calls do not count here.
int CallsInThisProcess = 0;

int32_t Correct(const char* S, int32_t& Code)
{
    Code = 0;
    return static_cast<int32_t>(std::strtol(S, nullptr, 10));
}
int32_t Wrong(const char* S, int32_t& Code)
{
    return Correct(S, Code) + 1;
}
int32_t Aborts(const char*, int32_t&)
{
    std::abort();
}
int32_t Sleeps(const char* S, int32_t& Code)
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return Correct(S, Code);
}

bool Reads(TCodePointer address, TZentakChallengeCallback& callback, const char* text, int32_t expected)
{
    ++CallsInThisProcess;
    int32_t code = -1;
    const int32_t value = reinterpret_cast<TCandidate>(address)(text, code);
    if (value == expected && code == 0)
        return true;
    callback.ReportMessage("Val('" + std::string(text) + "') returned " + std::to_string(value));
    return false;
}
bool ReadsTwelve(TCodePointer address, TZentakChallengeCallback& callback)
{
    return Reads(address, callback, "12", 12);
}
bool ReadsMinusSeven(TCodePointer address, TZentakChallengeCallback& callback)
{
    return Reads(address, callback, "-7", -7);
}

// The score is the id of the process the benchmark ran in.
double ProcessScore(TCodePointer address, TZentakChallengeCallback&)
{
    ++CallsInThisProcess;
    int32_t code = 0;
    reinterpret_cast<TCandidate>(address)("1", code);
    return static_cast<double>(getpid());
}

class TFaultsChallenge : public TTestChallenge {
public:
    TFaultsChallenge() : TTestChallenge("Faults", {&ProcessScore}, {&ReadsTwelve, &ReadsMinusSeven}, "TFaultsChallenge")
    {}
};

class TSlowChallenge : public TTestChallenge {
public:
    TSlowChallenge() : TTestChallenge("Slow", {}, {&ReadsTwelve}, "TSlowChallenge") {}
};

void RegisterFunctions(TZentakChallenge* challenge, std::initializer_list<std::pair<const char*, TCandidate>> routines)
{
    for (const auto& [name, routine] : routines)
        challenge->RegisterFunction(MakeChallengeFunction(name, "", reinterpret_cast<TCodePointer>(routine), 0, 2));
}

// Registered the same way in the test and in its workers: names find the routines there.
void RegisterTestChallenges()
{
    RegisterFunctions(RegisterChallenge(&CreateChallenge<TFaultsChallenge>),
                      {{"Aborts", &Aborts}, {"Correct", &Correct}, {"Wrong", &Wrong}});
    RegisterFunctions(RegisterChallenge(&CreateChallenge<TSlowChallenge>), {{"Sleeps", &Sleeps}, {"Wakes", &Correct}});
}

const bool kWorkerSetup = AddWorkerSetup(&RegisterTestChallenges);

Strings ErrorMessages;

[[maybe_unused]] testing::Environment* const WorkerWindowEnvironment = testing::AddGlobalTestEnvironment(
    new TWindowTestEnvironment({.RegisterChallenges = &RegisterTestChallenges, .ErrorMessages = &ErrorMessages}));

void UseEngine(int32_t timeLimitSeconds)
{
    TWindowRunOptions settings;
    settings.Jobs = 4;
    settings.TimeLimitSeconds = timeLimitSeconds;
    SetWindowRunOptions(settings);
}

class MainFormWorkerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrorMessages.clear();
        CallsInThisProcess = 0;
        for (TZentakChallenge* c : GetChallenges())
            for (int32_t i = 0; i < c->FunctionCount(); ++i)
                c->GetFunctions(i)->ValidationStatus = vsNotValidated;
        // A cancel that failed would end in this limit instead of a hung test.
        UseEngine(30);
        Form = std::make_unique<TMainForm>();
        Form->resize(800, 550 + Form->menuBar()->sizeHint().height());
        Form->show();
        List = Child<QListWidget>(Form.get(), "CheckListBoxFunction");
        Results = Child<QTreeWidget>(Form.get(), "ListViewResults");
        auto* bar = Child<QProgressBar>(Form.get(), "ProgressBar");
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, bar](int value) {
            Progress.push_back({value, bar->maximum()});
        });
    }

    void TearDown() override
    {
        Form.reset();
        BreakOnFailure = false;
        EXPECT_TRUE(ErrorMessages.empty()) << ErrorMessages.front();
        EXPECT_EQ(CountChildProcesses(), 0) << "a worker outlived its request";
    }

    void Click(const char* name) { Child<QAbstractButton>(Form.get(), name)->click(); }

    Strings Column(int column) const
    {
        Strings cells;
        for (int i = 0; i < Results->topLevelItemCount(); ++i)
            cells.push_back(ToText(Results->topLevelItem(i)->text(column)));
        return cells;
    }

    Strings LogTail(size_t count) const
    {
        Strings lines;
        std::istringstream in(ToText(Child<QPlainTextEdit>(Form.get(), "MemoLog")->toPlainText()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return Strings(lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end());
    }

    std::unique_ptr<TMainForm> Form;
    QListWidget* List = nullptr;
    QTreeWidget* Results = nullptr;
    // Every value the progress bar took, with its maximum then.
    std::vector<std::pair<int, int>> Progress;
};

TEST_F(MainFormWorkerTest, AnAbortingCandidateCostsOneVerdictAndTheBarShowsTheWholeRequest)
{
    Click("ButtonValidateAll");
    EXPECT_EQ(CountChildProcesses(), 0);
    EXPECT_EQ(CallsInThisProcess, 0);
    EXPECT_EQ(Column(0), (Strings{"Aborts", "Correct", "Wrong"}));
    EXPECT_EQ(Column(2), (Strings{"Failed", "Passed", "Failed"}));
    EXPECT_EQ(
        LogTail(11),
        (Strings{"", "Validating function Aborts", "Worker process ended in validator 1: abort (signal 6, Aborted)",
                 "Validation 1 failed :(", "", "Validating function Correct", "Validation passed", "",
                 "Validating function Wrong", "Val('12') returned 13", "Validation 1 failed :("}));
    // Three functions by two validators: six units, settled one after another, never reset to
    // 0 between functions; 0 again once the request is over.
    ASSERT_GE(Progress.size(), 2u);
    EXPECT_EQ(Progress.back().first, 0);
    EXPECT_EQ(Progress[Progress.size() - 2], std::make_pair(6, 6));
    for (size_t k = 0; k + 1 < Progress.size(); ++k) {
        EXPECT_EQ(Progress[k].second, 6) << k;
        if (k > 0) {
            EXPECT_GT(Progress[k].first, Progress[k - 1].first) << k;
        }
    }
    EXPECT_EQ(ToText(Child<QLabel>(Form.get(), "StatusBarText")->text()), "");
}

// Break on Failure: the person at the debugger needs the candidate in the window's process.
TEST_F(MainFormWorkerTest, BreakOnFailureValidatesInTheWindowsOwnProcess)
{
    const struct {
        bool Break;
        int CallsHere;
    } cases[] = {{true, 3}, {false, 0}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Break);
        CallsInThisProcess = 0;
        // Correct and Wrong: two validators and one.
        List->item(0)->setCheckState(Qt::Unchecked);
        List->item(1)->setCheckState(Qt::Checked);
        List->item(2)->setCheckState(Qt::Checked);
        if (Child<QCheckBox>(Form.get(), "BreakOnFailCheckBox")->isChecked() != c.Break)
            Click("BreakOnFailCheckBox");
        Click("ButtonValidateSel");
        EXPECT_EQ(CallsInThisProcess, c.CallsHere);
        EXPECT_EQ(Column(0), (Strings{"Correct", "Wrong", "Aborts"}));
        EXPECT_EQ(Column(2), (Strings{"Passed", "Failed", ""}));
        EXPECT_EQ(LogTail(2), (Strings{"Val('12') returned 13", "Validation 1 failed :("}));
    }
}

TEST_F(MainFormWorkerTest, BenchmarksRunInAWorkerAndAnAbortCostsOneResult)
{
    Click("ButtonBenchmarkAll");
    EXPECT_EQ(CountChildProcesses(), 0);
    EXPECT_EQ(CallsInThisProcess, 0);
    EXPECT_EQ(Column(0), (Strings{"Aborts", "Correct", "Wrong"}));
    const Strings results = Column(3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], "4294967295");
    // The worker the abort ended was replaced by one that ran both later functions.
    EXPECT_EQ(results[1], results[2]);
    EXPECT_NE(results[1], std::to_string(getpid()));
    EXPECT_GT(std::stoll(results[1]), 0);
    EXPECT_EQ(LogTail(1), (Strings{"Worker process ended in benchmark 1: abort (signal 6, Aborted)"}));
    // Workers send no benchmark progress: the bar counts the functions.
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {0, 3}}));

    // A request whose every run fails leaves no busy status behind.
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    Click("ButtonBenchmarkSel");
    EXPECT_EQ(ToText(Child<QLabel>(Form.get(), "StatusBarText")->text()), "");
}

TEST_F(MainFormWorkerTest, AHangingCandidateCostsOneVerdictAtTheTimeLimit)
{
    UseEngine(1);
    Child<QTabBar>(Form.get(), "TabControlTabs")->setCurrentIndex(1);
    Click("ButtonValidateAll");
    EXPECT_EQ(CountChildProcesses(), 0);
    EXPECT_EQ(Column(2), (Strings{"Failed", "Passed"}));
    EXPECT_EQ(
        LogTail(7),
        (Strings{"", "Validating function Sleeps", "Worker process ended in validator 1: time limit of 1 s exceeded",
                 "Validation 1 failed :(", "", "Validating function Wakes", "Validation passed"}));
}

// Events come in while the workers run (the timer here among them): a second action then is
// ignored, and a close ends the run first, then the window.
TEST_F(MainFormWorkerTest, ClosingDuringARunEndsTheRunAndEveryWorkerThenTheWindow)
{
    Child<QTabBar>(Form.get(), "TabControlTabs")->setCurrentIndex(1);
    bool visibleAfterClose = false;
    std::string statusDuringRun;
    QTimer::singleShot(300, Form.get(), [&] {
        statusDuringRun = ToText(Child<QLabel>(Form.get(), "StatusBarText")->text());
        Click("ButtonBenchmarkAll");
        Form->close();
        visibleAfterClose = Form->isVisible();
    });
    Click("ButtonValidateAll");
    EXPECT_EQ(statusDuringRun, "Running validator 1 (of 1) on function Sleeps");
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(CountChildProcesses(), 0);
    // Cut short, not ended by the time limit: no verdict, and the benchmark never ran.
    for (int32_t i = 0; i < GetChallenges()[1]->FunctionCount(); ++i)
        EXPECT_EQ(static_cast<int>(GetChallenges()[1]->GetFunctions(i)->ValidationStatus), vsNotValidated) << i;
    EXPECT_EQ(LogTail(2), (Strings{"", "Validating function Sleeps"}));
    EXPECT_EQ(Column(3), (Strings{"", ""}));
    EXPECT_EQ(ToText(Child<QLabel>(Form.get(), "StatusBarText")->text()), "");
}

// While a run goes on, what would start another request is disabled and Stop is enabled; Stop
// ends the run and its workers, keeps what finished and says so in the log.
TEST_F(MainFormWorkerTest, StopEndsTheRunKeepsWhatFinishedAndEnablesTheActionsAgain)
{
    const char* const startControls[] = {"ButtonValidateSel", "ButtonValidateAll", "ButtonBenchmarkAll",
                                         "ButtonValidateBeyond", "BreakOnFailCheckBox"};
    const char* const startItems[] = {"MenuItemValidate", "MenuItemBenchmark", "MenuItemSubValidate",
                                      "MenuItemLoadCandidates"};
    auto enabledDuring = [&](bool expected) {
        for (const char* name : startControls)
            EXPECT_EQ(Child<QWidget>(Form.get(), name)->isEnabled(), expected) << name;
        for (const char* name : startItems)
            EXPECT_EQ(Child<QAction>(Form.get(), name)->isEnabled(), expected) << name;
        EXPECT_EQ(Child<QWidget>(Form.get(), "ButtonStop")->isEnabled(), !expected);
        EXPECT_EQ(Child<QAction>(Form.get(), "MenuItemStop")->isEnabled(), !expected);
    };
    enabledDuring(true);
    // Every challenge: Faults gets its verdicts, then Stop while Sleeps holds its worker.
    QTimer poll;
    bool stopped = false;
    QObject::connect(&poll, &QTimer::timeout, Form.get(), [&] {
        if (stopped || LogTail(1) != Strings{"Validating function Sleeps"})
            return;
        stopped = true;
        {
            SCOPED_TRACE("during the run");
            enabledDuring(false);
        }
        // A click on a disabled action starts nothing, now or after the run.
        Click("ButtonBenchmarkAll");
        Click("ButtonStop");
    });
    poll.start(20);
    Child<QAction>(Form.get(), "MenuItemValidate")->trigger();
    poll.stop();
    EXPECT_TRUE(stopped);
    enabledDuring(true);
    EXPECT_EQ(CountChildProcesses(), 0);
    const auto statuses = [](TZentakChallenge* c) {
        std::vector<int> values;
        for (int32_t i = 0; i < c->FunctionCount(); ++i)
            values.push_back(static_cast<int>(c->GetFunctions(i)->ValidationStatus));
        return values;
    };
    EXPECT_EQ(statuses(GetChallenges()[0]), (std::vector<int>{vsFailed, vsPassed, vsFailed}));
    EXPECT_EQ(statuses(GetChallenges()[1]), (std::vector<int>{vsNotValidated, vsNotValidated}));
    EXPECT_EQ(LogTail(4), (Strings{"", "Validating function Sleeps", "", "Stopped: what ran before is kept"}));
    // No benchmark ran: the list of the first tab, shown again, has no results.
    EXPECT_EQ(Column(3), (Strings{"", "", ""}));
    EXPECT_EQ(ToText(Child<QLabel>(Form.get(), "StatusBarText")->text()), "");
}

// With Break on Failure the run holds this process: the status bar says that a Stop waits for
// the running validator, and the Stop takes effect as soon as that validator returns.
TEST_F(MainFormWorkerTest, InThisProcessAStopTakesEffectWhenTheRunningValidatorReturns)
{
    List->item(0)->setCheckState(Qt::Unchecked);
    List->item(1)->setCheckState(Qt::Checked);
    Click("BreakOnFailCheckBox");
    bool noteShown = false;
    // Delivered only once the first validator has returned and the window takes its events.
    QTimer::singleShot(0, Form.get(), [&] {
        noteShown = Child<QLabel>(Form.get(), "StatusBarRunNote")->isVisible();
        Click("ButtonStop");
    });
    Click("ButtonValidateSel");
    EXPECT_TRUE(noteShown);
    EXPECT_FALSE(Child<QLabel>(Form.get(), "StatusBarRunNote")->isVisible());
    // Correct has two validators: only the first ran, and no verdict was given.
    EXPECT_EQ(CallsInThisProcess, 1);
    EXPECT_EQ(static_cast<int>(GetChallenges()[0]->GetFunctions(1)->ValidationStatus), vsNotValidated);
    EXPECT_EQ(LogTail(3), (Strings{"Validating function Correct", "", "Stopped: what ran before is kept"}));
}

// The menu's validation beyond the tables goes over every function of the tab in workers, with
// the console's heading, and ends on the findings view; a challenge without an exact model says
// so per function.
TEST_F(MainFormWorkerTest, ValidatingAllBeyondTheTablesRunsEveryFunctionAndShowsTheFindings)
{
    TWindowRunOptions options;
    options.Jobs = 2;
    options.TextCount = 1000;
    options.Seed = 7;
    SetWindowRunOptions(options);
    Child<QAction>(Form.get(), "MenuItemSubValidateBeyond")->trigger();
    EXPECT_EQ(CountChildProcesses(), 0);
    EXPECT_EQ(CallsInThisProcess, 0);
    EXPECT_EQ(LogTail(11),
              (Strings{"", "Extended validation: seed 7, 1000 texts per function", "",
                       "Extended validation of function Aborts", "The challenge Faults has no exact model", "",
                       "Extended validation of function Correct", "The challenge Faults has no exact model", "",
                       "Extended validation of function Wrong", "The challenge Faults has no exact model"}));
    EXPECT_EQ(Child<QTabBar>(Form.get(), "TabBarResultsView")->currentIndex(), 2);
    EXPECT_TRUE(Child<QWidget>(Form.get(), "ListViewSummary")->isVisible());
    EXPECT_EQ(ToText(Child<QLabel>(Form.get(), "StatusBarText")->text()), "");
}

// Validating every challenge plans all of them together and gives each the verdicts of its
// own tab's validation; the tab selected before is shown again.
TEST_F(MainFormWorkerTest, ValidatingEveryChallengeGivesEachTabsVerdicts)
{
    UseEngine(1);
    Child<QAction>(Form.get(), "MenuItemValidate")->trigger();
    EXPECT_EQ(CountChildProcesses(), 0);
    EXPECT_EQ(CallsInThisProcess, 0);
    EXPECT_EQ(Child<QTabBar>(Form.get(), "TabControlTabs")->currentIndex(), 0);
    const auto statuses = [](TZentakChallenge* c) {
        Strings texts;
        for (int32_t i = 0; i < c->FunctionCount(); ++i)
            texts.push_back(c->GetFunctions(i)->Name + " " +
                            std::to_string(static_cast<int>(c->GetFunctions(i)->ValidationStatus)));
        return texts;
    };
    EXPECT_EQ(statuses(GetChallenges()[0]), (Strings{"Aborts 0", "Correct 1", "Wrong 0"}));
    EXPECT_EQ(statuses(GetChallenges()[1]), (Strings{"Sleeps 0", "Wakes 1"}));
    EXPECT_EQ(
        LogTail(7),
        (Strings{"", "Validating function Sleeps", "Worker process ended in validator 1: time limit of 1 s exceeded",
                 "Validation 1 failed :(", "", "Validating function Wakes", "Validation passed"}));
}

}  // namespace
