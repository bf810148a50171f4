// The results list's controller on its own widgets, outside a window: a refresh that fails
// half-way still ends the update of the rows, so the list paints again, and the failure goes on
// to the caller.
#include "ui/ResultsList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <QCoreApplication>

#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

#include "support/QtApplication.h"
#include "support/TestChallenge.h"

namespace {

[[maybe_unused]] testing::Environment* const ApplicationEnvironment =
    testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

double NoBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 0.0;
}

// Its benchmark list can be made to fail, as a challenge whose table cannot be read would.
class TBrokenChallenge : public TTestChallenge {
public:
    TBrokenChallenge() : TTestChallenge("Broken", {&NoBenchmark, &NoBenchmark}, {}) {}
    const TBenchmarkFunctionArray& GetBenchmarks() override
    {
        if (Fails)
            throw std::runtime_error("no benchmarks");
        return TTestChallenge::GetBenchmarks();
    }
    bool Fails = false;
};

TEST(ResultsListControllerTest, AFailedRefreshEndsTheUpdateOfTheRowsAndPassesTheFailureOn)
{
    TBrokenChallenge challenge;
    challenge.Add("Argon");
    challenge.Add("Boron");
    TZentakChallengeManager manager;
    QWidget window;
    auto* list = new QTreeWidget(&window);
    auto* spread = new QLineEdit(&window);
    int rebuilds = 0;
    TResultsListController results(list, spread, &window,
                                   {[&] { return &challenge; }, [] { return false; }, [&] { ++rebuilds; }});
    results.SetManager(&manager);
    // Sub-benchmark cells of rows without a result ask the challenge for its benchmark count.
    results.ShowColumns(RunResultColumns());
    ASSERT_EQ(list->topLevelItemCount(), 2);
    ASSERT_EQ(rebuilds, 1);

    challenge.Fails = true;
    EXPECT_THROW(results.RefreshResults(), std::runtime_error);
    EXPECT_TRUE(list->updatesEnabled());
    EXPECT_EQ(rebuilds, 1);

    challenge.Fails = false;
    results.RefreshResults();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(rebuilds, 2);
}

// A list that grows or shrinks shares its new width out by the same weights, as a rebuild at
// that width would, so no column is cut or left short until the next rebuild.
TEST(ResultsListControllerTest, AResizedListKeepsItsColumnsInTheirWeights)
{
    TTestChallenge challenge("Sized", {&NoBenchmark, &NoBenchmark}, {});
    challenge.Add("Argon");
    TZentakChallengeManager manager;
    QWidget window;
    auto* list = new QTreeWidget(&window);
    auto* spread = new QLineEdit(&window);
    TResultsListController results(list, spread, &window, {[&] { return &challenge; }, [] { return false; }, {}});
    results.SetManager(&manager);
    list->resize(455, 157);
    window.show();
    results.ShowColumns(RunResultColumns());
    const auto widths = [list] {
        std::vector<int> w;
        for (int i = 0; i < list->columnCount(); ++i)
            w.push_back(list->columnWidth(i));
        return w;
    };
    const std::vector<int> narrow = widths();
    list->resize(855, 157);
    QCoreApplication::processEvents();
    const std::vector<int> wide = widths();
    results.RebuildResultColumns();
    EXPECT_EQ(wide, widths());
    ASSERT_EQ(wide.size(), narrow.size());
    EXPECT_GT(wide[0], narrow[0]);
}

}  // namespace
