// The main window over the program's own registered challenges and routines (nothing is run).
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "console/StartupUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/QtApplication.h"

namespace {

class TStartupEnvironment : public TQtApplicationEnvironment {
public:
    void SetUp() override
    {
        TQtApplicationEnvironment::SetUp();
        InitializeModules();
    }
    void TearDown() override
    {
        FinalizeModules();
        TQtApplicationEnvironment::TearDown();
    }
};

[[maybe_unused]] testing::Environment* const StartupEnvironment =
    testing::AddGlobalTestEnvironment(new TStartupEnvironment);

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
        const QString text = QString::fromStdString(f->Description.empty() ? f->Name : f->Name + " - " + f->Description);
        EXPECT_EQ(list->findItems(text, Qt::MatchExactly).size(), 1) << f->Name;
    }

    tabs->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(form.grab(), "MainFormRegistered"));
}

// One real benchmark request through the window (a few seconds): every routine gets a row
// with a whole-number result, and the window looks as it will for the user.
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
}

} // namespace
