// Mean, spread and range of totals, and the two rules by which runs enter the spread: the
// reports count a failed run with the largest 32-bit total, the comparison leaves it out; the
// two-sided Mann-Whitney U test against a brute-force permutation count and worked values; the
// intervals of the median and the ranking of a challenge's functions, ties included.
#include "reports/ResultsStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ResultsReports.h"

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

namespace {

// ---- The rank test ----

// The two-sided permutation p of the rank sum by trying every split of the pooled values.
double BruteForceP(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> pooled(a);
    pooled.insert(pooled.end(), b.begin(), b.end());
    const size_t n = pooled.size();
    const double mean = static_cast<double>(a.size() * b.size()) / 2.0;
    const double observed = std::fabs(MannWhitneyU(a, b) - mean);
    size_t extreme = 0;
    size_t all = 0;
    for (uint32_t mask = 0; mask < (1u << n); ++mask) {
        if (static_cast<size_t>(__builtin_popcount(mask)) != a.size())
            continue;
        std::vector<double> x;
        std::vector<double> y;
        for (size_t i = 0; i < n; ++i)
            ((mask >> i) & 1u ? x : y).push_back(pooled[i]);
        ++all;
        if (std::fabs(MannWhitneyU(x, y) - mean) >= observed - 1e-9)
            ++extreme;
    }
    return static_cast<double>(extreme) / static_cast<double>(all);
}

TEST(MannWhitneyTest, ExactPIsThePermutationDistributionTiesIncluded)
{
    const struct {
        std::vector<double> A;
        std::vector<double> B;
    } cases[] = {
        {{1, 2, 3, 4}, {5, 6, 7, 8}},
        {{1, 2, 3, 5}, {4, 6, 7, 8}},
        {{1, 2, 3, 4}, {4, 5, 6, 7}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}},
        {{1, 1, 2, 2, 2}, {2, 3, 3, 1, 4, 4}},
        {{10, 12, 11, 15, 9, 14}, {13, 8, 16, 7, 17}},
        {{5, 5, 6, 6, 7, 7, 8}, {6, 7, 7, 8, 8, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.A) + " " + testing::PrintToString(c.B));
        EXPECT_NEAR(MannWhitneyExactP(c.A, c.B), BruteForceP(c.A, c.B), 1e-12);
        EXPECT_NEAR(MannWhitneyExactP(c.B, c.A), BruteForceP(c.A, c.B), 1e-12);
    }
    // The textbook values: complete separation of 4 and 4 is 2 of C(8, 4) = 70 splits.
    EXPECT_NEAR(MannWhitneyExactP({1, 2, 3, 4}, {5, 6, 7, 8}), 2.0 / 70.0, 1e-15);
    EXPECT_NEAR(MannWhitneyExactP({1, 2, 3, 5}, {4, 6, 7, 8}), 4.0 / 70.0, 1e-15);
}

// Without ties the normal approximation comes close to the exact p of large samples.
TEST(MannWhitneyTest, NormalApproximationFollowsTheExactPOfLargeSamples)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < 25; ++i) {
        a.push_back(100.0 + i * 1.0);
        b.push_back(103.5 + i * 1.0);
    }
    const double exact = MannWhitneyExactP(a, b);
    ASSERT_GT(exact, 0.05);
    ASSERT_LT(exact, 0.5);
    EXPECT_NEAR(MannWhitneyNormalP(a, b), exact, 0.02 * exact);
    EXPECT_EQ(MannWhitneyNormalP({2, 2, 2, 2}, {2, 2, 2, 2}), 1.0);
}

// The tie correction and the continuity correction, on values worked out apart from the code:
// variance n1 n2 / 12 ((N + 1) - sum(t^3 - t) / (N (N - 1))), z = (|U - n1 n2 / 2| - 0.5) / sd.
TEST(MannWhitneyTest, NormalApproximationCorrectsForTiesAndContinuity)
{
    // {1, 2} against {2, 3}: U = 0.5, one pair tied, variance 1.5, z = 1 / sqrt(1.5).
    EXPECT_NEAR(MannWhitneyNormalP({1, 2}, {2, 3}), std::erfc(1.0 / std::sqrt(1.5) / std::sqrt(2.0)), 1e-15);
    // 25 values on three levels a side (10, 10, 5 against 3, 9, 13); without the tie correction
    // p would be 0.01198.
    std::vector<double> c;
    std::vector<double> d;
    for (int i = 0; i < 25; ++i) {
        c.push_back(i < 10 ? 1.0 : i < 20 ? 2.0 : 3.0);
        d.push_back(i < 3 ? 1.0 : i < 12 ? 2.0 : 3.0);
    }
    EXPECT_NEAR(MannWhitneyNormalP(c, d), 0.0074369775882406584, 1e-12);
    EXPECT_NEAR(MannWhitneyNormalP(d, c), 0.0074369775882406584, 1e-12);
}

}  // namespace

// ---- Intervals and the ranking ----

namespace {

// The interval is the k-th smallest and k-th largest value, k the largest whose binomial chance
// of covering the median is still 95 %; below 6 values the whole range is all there is.
TEST(ResultsStatisticsTest, MedianIntervalReachesTheLevelTheValuesAllow)
{
    const struct {
        std::vector<double> Values;
        double Low;
        double High;
        double Level;
    } cases[] = {
        {{4, 1, 3, 2}, 1, 4, 1.0 - 2.0 / 16.0},
        {{5, 1, 4, 2, 3}, 1, 5, 1.0 - 2.0 / 32.0},
        {{6, 1, 5, 2, 4, 3}, 1, 6, 1.0 - 2.0 / 64.0},
        // 9 values: k = 2 keeps 1 - 2 (1 + 9) / 512; k = 3 would fall to 82 %.
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 2, 8, 1.0 - 20.0 / 512.0},
        // 12 values: k = 3, 1 - 2 (1 + 12 + 66) / 4096.
        {Series(1, 1, 12), 3, 10, 1.0 - 158.0 / 4096.0},
        {{7}, 7, 7, 0.0},
        {{}, kNaN, kNaN, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Values));
        const TTotalsInterval interval = MedianInterval(c.Values);
        ExpectSame(interval.Low, c.Low);
        ExpectSame(interval.High, c.High);
        ExpectSame(interval.Level, c.Level);
    }
}

TResultsFunction RunsOf(const std::string& name, const std::vector<double>& totals,
                        const std::string& author = "Halvor Brennick")
{
    TResultsFunction function;
    function.Name = name;
    function.Author = author;
    for (double total : totals)
        function.Runs.push_back(std::isnan(total) ? Failed() : Finished(total));
    return function;
}

struct TExpectedRank {
    const char* Name;
    const char* Rank;  // nullptr: no ranking at all
    double Ratio;
    const char* Unranked;
};

void ExpectRanks(const TResultsChallenge& challenge, const std::vector<TExpectedRank>& expected)
{
    ASSERT_EQ(challenge.Functions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TResultsFunction& f = challenge.Functions[i];
        const TExpectedRank& e = expected[i];
        SCOPED_TRACE(e.Name);
        ASSERT_EQ(f.Ranking.has_value(), e.Rank != nullptr);
        if (!f.Ranking)
            continue;
        EXPECT_EQ(f.Ranking->Rank, e.Rank);
        ExpectSame(f.Ranking->RatioToReference, e.Ratio);
        EXPECT_EQ(f.Ranking->Unranked, e.Unranked);
    }
}

// Ranks over the successful runs: 1 + the functions faster by the rank test at p < 0.05, "="
// where two or more share one; a function with fewer than 4 successful runs is unranked and
// counts for nobody's rank, however fast.
TEST(ResultsStatisticsTest, RanksWithTiesAndRatiosToTheReference)
{
    TResultsChallenge challenge;
    challenge.Name = "ValLong";
    challenge.Functions = {
        RunsOf("ValLong (RTL)", {100, 101, 102, 103, 104}, "(RTL function)"),
        RunsOf("Slow", {200, 201, kNaN, 202, 203, 204, 205}),
        RunsOf("Fast", {50, 51, 52, 53}),
        // Interleaved with Fast: neither is significantly faster.
        RunsOf("FastToo", {50.5, 51.5, 52.5, 53.5}),
        RunsOf("Few", {10, kNaN, 11, 12}),
        RunsOf("Broken", {kNaN, kNaN, kNaN, kNaN}),
        RunsOf("NeverRun", {}),
    };
    RankFunctions(challenge);
    // Fast against the reference: 4 a side apart from 5 is p = 2 / 126; Slow's 6 against 5 is
    // 2 / 462.
    ExpectRanks(challenge,
                {
                    {"ValLong (RTL)", "3", 1.0, ""},
                    {"Slow", "4", 202.5 / 102.0, ""},
                    {"Fast", "=1", 51.5 / 102.0, ""},
                    {"FastToo", "=1", 52.0 / 102.0, ""},
                    {"Few", "", kNaN, "3 successful runs, 4 needed"},
                    {"Broken", "", kNaN, "no successful run"},
                    {"NeverRun", nullptr, kNaN, ""},
                });
    const TResultsRanking& slow = *challenge.Functions[1].Ranking;
    EXPECT_EQ(slow.Runs, 6u);
    ExpectSame(slow.Mean, 202.5);
    ExpectSame(slow.IntervalLow, 200);
    ExpectSame(slow.IntervalHigh, 205);
    ExpectSame(slow.IntervalLevel, 1.0 - 2.0 / 64.0);
    ExpectSame(challenge.Functions[4].Ranking->Mean, 11);
}

TEST(ResultsStatisticsTest, RanksWithoutTheReferenceAndSharedLowerRanks)
{
    // Two that share the second place behind one clear winner; the reference's runs are
    // missing, so no ratio, and a namesake of another author is no reference.
    TResultsChallenge challenge;
    challenge.Name = "ValInt64";
    challenge.Functions = {
        RunsOf("B", {10, 11, 12, 13}),
        RunsOf("ValInt64 (RTL)", {10.5, 11.5, 12.5, 13.5}),
        RunsOf("A", {1, 2, 3, 4}),
    };
    RankFunctions(challenge);
    ExpectRanks(challenge, {{"B", "=2", kNaN, ""}, {"ValInt64 (RTL)", "=2", kNaN, ""}, {"A", "1", kNaN, ""}});

    // A reference with too few runs for a rank still gives the others their ratio.
    challenge.Functions[1] = RunsOf("ValInt64 (RTL)", {20, 30}, "(RTL function)");
    RankFunctions(challenge);
    ExpectRanks(challenge,
                {{"B", "2", 11.5 / 25.0, ""},
                 {"ValInt64 (RTL)", "", kNaN, "2 successful runs, 4 needed"},
                 {"A", "1", 2.5 / 25.0, ""}});
}

// Above 40 runs together the rank test is the normal approximation, as in the comparison: 25
// a side shifted by 3.5 are not told apart (exact p between 0.05 and 0.5), 25 a side apart are.
TEST(ResultsStatisticsTest, LargeSamplesAreRankedByTheNormalApproximation)
{
    TResultsChallenge challenge;
    challenge.Name = "ValExt";
    challenge.Functions = {RunsOf("Near", Series(103.5, 1, 25)), RunsOf("Base", Series(100, 1, 25)),
                           RunsOf("Far", Series(200, 1, 25))};
    RankFunctions(challenge);
    ExpectRanks(challenge, {{"Near", "=1", kNaN, ""}, {"Base", "=1", kNaN, ""}, {"Far", "3", kNaN, ""}});
}

// ---- Digits that tell a table's numbers apart ----

TEST(SignificantDigitsTest, NumbersKeepTheirWholePartAndRoundTheirDigitsHalvesAway)
{
    const struct {
        double Value;
        int Digits;
        const char* Text;
    } cases[] = {
        {51.5, 3, "51.5"},
        {52.0, 3, "52.0"},  // the zeros tell the digits
        {101.5, 3, "102"},  // a half away from zero
        {0.15, 1, "0.2"},  // the decimal half, although the double is just below it
        {70.25, 3, "70.3"},
        {70.25, 4, "70.25"},
        {123456.0, 3, "123456"},  // no rounding of the whole part
        {9.996, 3, "10.0"},  // the carry adds a digit before the point: one decimal fewer
        {99.96, 3, "100"},
        {0.0123456, 3, "0.0123"},
        {0.09996, 3, "0.100"},
        {0.0, 3, "0.00"},
        {-2.345, 3, "-2.35"},
        {-0.0001, 3, "-0.000100"},
        {1234.5678, 7, "1234.568"},
        {kNaN, 3, ""},
        {std::numeric_limits<double>::infinity(), 3, "failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignificantText(c.Value, c.Digits), c.Text) << c.Value << " at " << c.Digits;
    EXPECT_EQ(SignificantText(51.25, 4, ','), "51,25");
}

TEST(SignificantDigitsTest, TheFewestDigitsAtWhichBoundsAndNeighbouringMeansReadApart)
{
    const struct {
        const char* What;
        std::vector<TDigitsRow> Rows;
        int Digits;
    } cases[] = {
        {"nothing to tell apart", {}, 3},
        {"apart at 3", {{51.5, 50, 53}, {52, 50.5, 53.5}, {101.5, 100, 103}}, 3},
        {"equal means and a one-run interval need nothing", {{70, 70, 70}, {70, 70, 70}}, 3},
        {"a tight interval", {{70.13, 70.12, 70.14}}, 4},
        {"neighbouring means", {{1000.2, 1000, 1001}, {1000.4, 1000, 1001}}, 5},
        // Means that differ only beyond the last neighbour are not compared with it.
        {"rows without a mean skipped", {{50.01, kNaN, kNaN}, {kNaN, kNaN, kNaN}, {50.02, kNaN, kNaN}}, 4},
        {"not neighbours", {{10.01, kNaN, kNaN}, {20, kNaN, kNaN}, {10.02, kNaN, kNaN}}, 3},
        {"beyond seven", {{1.0, 1.0, 1.0 + 1e-12}}, kMostSignificantDigits},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistinguishingDigits(c.Rows), c.Digits) << c.What;
}

}  // namespace
