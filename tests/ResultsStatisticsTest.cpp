// Mean, spread and range of totals, and the two rules by which runs enter the spread: the
// reports count a failed run with the largest 32-bit total, the comparison leaves it out.
#include "reports/ResultsStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TResultsRun Finished(double total)
{
    return TResultsRun{TRunState::Finished, {total}, total, 0, {}};
}

TResultsRun Failed()
{
    return TResultsRun{TRunState::Failed, {kNaN}, kNaN, 0, {}};
}

void ExpectSame(double actual, double expected)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_NEAR(actual, expected, 1e-12);
}

TEST(ResultsStatisticsTest, SpreadsByEitherRule)
{
    const double withFailure = (kFailedTotal - 2147483697.5) / 2147483697.5;
    const struct {
        const char* What;
        std::vector<TResultsRun> Runs;
        double CountingFailed;
        double Successful;
    } cases[] = {
        {"no runs", {}, kNaN, kNaN},
        {"one run", {Finished(90)}, kNaN, kNaN},
        {"three runs", {Finished(90), Finished(100), Finished(110)}, 0.1, 0.1},
        {"a failed run counts only in the reports", {Finished(100), Failed()}, withFailure, kNaN},
        {"failed runs alike", {Failed(), Failed()}, 0.0, kNaN},
        {"a failure among three",
         {Finished(90), Failed(), Finished(110)},
         (kFailedTotal - (200 + kFailedTotal) / 3) / ((200 + kFailedTotal) / 3),
         10.0 / 100.0},
        {"no spread with an infinite total", {Finished(INFINITY), Finished(100)}, kNaN, kNaN},
        {"no spread around a mean of 0", {Finished(0), Finished(0)}, kNaN, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectSame(SpreadCountingFailedRuns(c.Runs), c.CountingFailed);
        ExpectSame(SpreadOfSuccessfulRuns(c.Runs), c.Successful);
    }
}

TEST(ResultsStatisticsTest, ReportedTotalsAndTheTotalsOfTheRecords)
{
    EXPECT_EQ(ReportedTotal(Failed()), kFailedTotal);
    EXPECT_EQ(ReportedTotal(Finished(12.5)), 12.5);
    // The records' own totals: NaN for a run that has not finished stays out, kFailedTotal counts.
    ExpectSame(SpreadCountingFailedRuns(std::vector<double>{100, kNaN, 100}), 0.0);
    ExpectSame(SpreadCountingFailedRuns(std::vector<double>{100, kFailedTotal}),
               (kFailedTotal - 2147483697.5) / 2147483697.5);
}

TEST(ResultsStatisticsTest, MeanRangeAndParts)
{
    ExpectSame(Mean({}), kNaN);
    ExpectSame(Mean({60, 66}), 63.0);
    ExpectSame(MeanOfSuccessfulRuns({Finished(60), Failed(), Finished(66)}), 63.0);
    const TTotalsRange range = Range({66, 60, 63});
    EXPECT_EQ(range.Lowest, 60.0);
    EXPECT_EQ(range.Highest, 66.0);
    ExpectSame(Range({}).Lowest, kNaN);
    EXPECT_EQ(SplitInProportion(63.0, {84.0, 42.0}), (std::vector<double>{42.0, 21.0}));
    EXPECT_EQ(SplitInProportion(63.0, {0.0, 0.0}), (std::vector<double>{0.0, 0.0}));
    // Scores not obtained count 0; every run has a share of each benchmark.
    const std::vector<TResultsRun> runs = {TResultsRun{TRunState::Finished, {40, 20}, 60, 0, {}},
                                           TResultsRun{TRunState::Finished, {44, kNaN}, 44, 1, {}}};
    EXPECT_EQ(ScoreSums(runs, 2), (std::vector<double>{84.0, 20.0}));
    EXPECT_EQ(ScoreSums(runs, 3), (std::vector<double>{84.0, 20.0, 0.0}));
}

}  // namespace
