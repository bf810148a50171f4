// The main window over the program's own registered challenges and routines, which this test
// program registers for its workers too.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "console/StartupUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/QtApplication.h"
#include "support/WorkerSupport.h"
#include "ui/QtText.h"

namespace {

const bool kWorkerSetup = AddWorkerSetup(&InitializeModules);

[[maybe_unused]] testing::Environment* const StartupEnvironment =
    testing::AddGlobalTestEnvironment(new TQtModulesEnvironment);

TEST(MainFormStartupTest, OneTabPerChallengeAndTheCaptionFollowsTheTab)
{
    TMainForm form;
    form.resize(800, 550 + form.menuBar()->sizeHint().height());
    form.show();
    auto* tabs = Child<QTabBar>(&form, "TabControlTabs");
    auto* list = Child<QListWidget>(&form, "CheckListBoxFunction");
    const char* const captions[] = {"ValLong (v 0.7.2)", "ValInt64 (v 0.7.2)", "ValExt (v 0.7.2)"};
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
    EXPECT_EQ(form.windowTitle().toStdString(), "ValLong B&V for Zentak version 0.7.2");

    tabs->setCurrentIndex(1);
    EXPECT_EQ(form.windowTitle().toStdString(), "ValInt64 B&V for Zentak version 0.7.2");
    const TZentakChallenge* challenge = GetChallenges()[1];
    EXPECT_EQ(list->count(), challenge->FunctionCount());
    // Every routine of the challenge is listed once.
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
        const TZentakChallengeFunction* f = challenge->GetFunctions(i);
        const QString text =
            QString::fromStdString(f->Description.empty() ? f->Name : f->Name + " - " + f->Description);
        EXPECT_EQ(list->findItems(text, Qt::MatchExactly).size(), 1) << f->Name;
    }

    tabs->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(form.grab(), "MainFormRegistered"));
}

// One real benchmark request through the window, in a worker (a few seconds): every routine
// gets a row with a whole-number result, and the window looks as it will for the user.
TEST(MainFormStartupTest, BenchmarkAllOverTheRealValLongRoutines)
{
    TMainForm form;
    form.resize(800, 550 + form.menuBar()->sizeHint().height());
    form.show();
    auto* results = Child<QTreeWidget>(&form, "ListViewResults");
    Child<QPushButton>(&form, "ButtonBenchmarkAll")->click();
    const TZentakChallenge* challenge = GetChallenges()[0];
    ASSERT_EQ(results->topLevelItemCount(), challenge->FunctionCount());
    const int resultColumn = 3;
    ASSERT_EQ(results->headerItem()->text(resultColumn).toStdString(), "Result");
    for (int i = 0; i < results->topLevelItemCount(); ++i) {
        bool isNumber = false;
        results->topLevelItem(i)->text(resultColumn).toLongLong(&isNumber);
        EXPECT_TRUE(isNumber) << results->topLevelItem(i)->text(0).toStdString() << " "
                              << results->topLevelItem(i)->text(resultColumn).toStdString();
    }
    // Scroll bars and header follow on the next pass of the message loop, as after a real click.
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(form.grab(), "MainFormRealBenchmark"));
    EXPECT_EQ(CountChildProcesses(), 0);
}

// The real ValExt routines validated in workers give the log and the verdicts of the run in the
// window's own process.
TEST(MainFormStartupTest, ValidationInWorkersMatchesTheRunInTheWindowsProcess)
{
    struct TRun {
        std::vector<std::string> Log;
        std::vector<std::string> Names;
        std::vector<std::string> Verdicts;
        // The most child processes seen while the request ran.
        int MostChildren = 0;
    };
    const auto validateValExt = [](bool inWorkers) {
        SetWindowRunsInWorkers(inWorkers);
        TZentakChallenge* challenge = GetChallenges()[2];
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            challenge->GetFunctions(i)->ValidationStatus = vsNotValidated;
        TMainForm form;
        form.show();
        auto* memo = Child<QPlainTextEdit>(&form, "MemoLog");
        const int before = memo->blockCount();
        Child<QTabBar>(&form, "TabControlTabs")->setCurrentIndex(2);
        TRun run;
        // Timers fire only while the window waits for workers.
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout,
                         [&run] { run.MostChildren = std::max(run.MostChildren, CountChildProcesses()); });
        look.start();
        Child<QPushButton>(&form, "ButtonValidateAll")->click();
        look.stop();
        std::istringstream in(ToText(memo->toPlainText()));
        int line = 0;
        for (std::string text; std::getline(in, text); ++line)
            if (line >= before)
                run.Log.push_back(text);
        auto* results = Child<QTreeWidget>(&form, "ListViewResults");
        for (int i = 0; i < results->topLevelItemCount(); ++i) {
            run.Names.push_back(ToText(results->topLevelItem(i)->text(0)));
            run.Verdicts.push_back(ToText(results->topLevelItem(i)->text(2)));
        }
        return run;
    };
    const TRun here = validateValExt(false);
    const TRun inWorkers = validateValExt(true);
    EXPECT_EQ(CountChildProcesses(), 0);
    EXPECT_EQ(here.MostChildren, 0);
    EXPECT_GT(inWorkers.MostChildren, 0);
    EXPECT_EQ(inWorkers.Log, here.Log);
    EXPECT_EQ(inWorkers.Names, here.Names);
    EXPECT_EQ(inWorkers.Verdicts, here.Verdicts);
    // What was compared: every routine validated, not all of them passing.
    ASSERT_EQ(here.Verdicts.size(), static_cast<size_t>(GetChallenges()[2]->FunctionCount()));
    EXPECT_EQ(std::count(here.Verdicts.begin(), here.Verdicts.end(), "Failed") +
                  std::count(here.Verdicts.begin(), here.Verdicts.end(), "Passed"),
              GetChallenges()[2]->FunctionCount());
    EXPECT_NE(std::find(here.Verdicts.begin(), here.Verdicts.end(), "Failed"), here.Verdicts.end());
    EXPECT_NE(std::find(here.Log.begin(), here.Log.end(), "Validation passed"), here.Log.end());
}

}  // namespace
