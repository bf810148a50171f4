// The window's chart over the program's own ValLong routines, benchmarked twice in a worker as
// a user would: every routine gets its bar and its range mark, and the picture is kept.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

#include "console/StartupUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/QtApplication.h"
#include "support/WorkerSupport.h"
#include "ui/BenchmarkChartUnit.h"
#include "ui/QtText.h"

namespace {

// The constant exists for its initializer, which hands InitializeModules to AddWorkerSetup before
// main() runs.
const bool kWorkerSetup = AddWorkerSetup(&InitializeModules);

[[maybe_unused]] testing::Environment* const StartupEnvironment =
    testing::AddGlobalTestEnvironment(new TQtModulesEnvironment);

// Drives the window through its own buttons and then compares the chart with the registered
// functions. The chart is read straight after the second click, so the test relies on click()
// returning only when the results are in.
TEST(MainFormChartStartupTest, TwoRunsOfTheRealValLongRoutinesDrawEveryBarWithItsRange)
{
    TMainForm form;
    form.resize(800, 550 + form.menuBar()->sizeHint().height());
    form.show();
    Child<QTabBar>(&form, "TabBarResultsView")->setCurrentIndex(1);
    Child<QPushButton>(&form, "ButtonBenchmarkAll")->click();
    Child<QPushButton>(&form, "ButtonBenchmarkAll")->click();
    auto* chart = qobject_cast<TBenchmarkChart*>(Child<QChartView>(&form, "ChartViewResults")->chart());
    ASSERT_NE(chart, nullptr);
    // The first registered challenge must be the one whose page the window opens with, as no tab
    // is chosen here.
    const TZentakChallenge* challenge = GetChallenges()[0];
    const std::vector<TChartBar>& bars = chart->Content().Bars;
    ASSERT_EQ(bars.size(), static_cast<size_t>(challenge->FunctionCount()));
    for (size_t b = 0; b < bars.size(); ++b) {
        SCOPED_TRACE(bars[b].Name);
        EXPECT_EQ(bars[b].Runs, 2);
        EXPECT_GT(bars[b].Mean, 0.0);
        EXPECT_NE(chart->RangeMark(static_cast<int>(b)), nullptr);
        EXPECT_EQ(ToText(chart->ValueLabel(static_cast<int>(b))->text()), FormatTime(bars[b].Mean));
        // Fastest on top.
        if (b > 0) {
            // Bar 0 is the topmost, and a smaller mean is a faster routine, so the means may only
            // rise or stay equal with the index.
            EXPECT_LE(bars[b - 1].Mean, bars[b].Mean);
        }
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(form.grab(), "MainFormChartRealValLong"));
    // Once the runs are over, no worker process may be left behind.
    EXPECT_EQ(CountChildProcesses(), 0);
}

}  // namespace
