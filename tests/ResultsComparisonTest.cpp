// The comparison of two results models: the two-sided Mann-Whitney U test against a brute-force
// permutation count and worked values, the verdicts and the methods that reached them, the
// matching of functions and the machine notes.
#include "reports/ResultsComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ResultsReports.h"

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

// ---- The comparison ----

TEST(ResultsComparisonTest, VerdictsAndTheirMethods)
{
    const double nan = std::nan("");
    const struct {
        const char* Name;
        std::vector<double> Old;
        std::vector<double> New;
        TVerdict Verdict;
        TVerdictMethod Method;
    } cases[] = {
        {"clearly faster", Series(100, 1, 10), Series(80, 1, 10), TVerdict::Faster, TVerdictMethod::RankExact},
        {"clearly slower", Series(80, 1, 10), Series(100, 1, 10), TVerdict::Slower, TVerdictMethod::RankExact},
        {"overlapping", Series(100, 2, 10), Series(101, 2, 10), TVerdict::Same, TVerdictMethod::RankExact},
        // Four apart on each side is the smallest sample the exact test can call.
        {"four each apart", {10, 11, 12, 13}, {14, 15, 16, 17}, TVerdict::Slower, TVerdictMethod::RankExact},
        {"four each, one swap", {10, 11, 12, 14}, {13, 15, 16, 17}, TVerdict::Same, TVerdictMethod::RankExact},
        {"many runs", Series(100, 1, 25), Series(90, 1, 25), TVerdict::Faster, TVerdictMethod::RankNormal},
        // A failed run leaves the rank test with three: the spreads decide.
        {"failed run", {100, 101, 102, nan}, {90, 91, 92, 93}, TVerdict::Faster, TVerdictMethod::Spread},
        {"beyond the spread", {100, 102, 104}, {90, 91, 92}, TVerdict::Faster, TVerdictMethod::Spread},
        {"within the spread", {100, 102, 104}, {101, 103, 105}, TVerdict::Same, TVerdictMethod::Spread},
        {"one run each", {100}, {100.5}, TVerdict::Slower, TVerdictMethod::Spread},
        {"equal single runs", {100}, {100}, TVerdict::Same, TVerdictMethod::Spread},
        {"only failed runs", {nan, nan}, {90, 91}, TVerdict::NotComparable, TVerdictMethod::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TComparison comparison =
            CompareResults(MakeReport({{"ValLong", "F", c.Old}}), MakeReport({{"ValLong", "F", c.New}}));
        ASSERT_EQ(comparison.Rows.size(), 1u);
        const TComparisonRow& row = comparison.Rows[0];
        EXPECT_EQ(row.Verdict, c.Verdict);
        EXPECT_EQ(row.Method, c.Method);
        EXPECT_EQ(row.OldRuns, c.Old.size());
        EXPECT_EQ(row.NewRuns, c.New.size());
        EXPECT_TRUE(comparison.MachineNotes.empty());
        if (c.Method == TVerdictMethod::RankExact || c.Method == TVerdictMethod::RankNormal) {
            EXPECT_FALSE(std::isnan(row.P));
        }
    }
}

TEST(ResultsComparisonTest, FunctionsAreMatchedByChallengeAndNameAndTheRestAddedOrRemoved)
{
    const TResultsReport old = MakeReport(
        {{"ValLong", "Kept", {10}}, {"ValLong", "Gone", {10}}, {"ValExt", "Kept", {30}}, {"ValExt", "Idle", {}}});
    const TResultsReport now = MakeReport(
        {{"ValLong", "Fresh", {5}}, {"ValLong", "Kept", {20}}, {"ValExt", "Kept", {15}}, {"ValExt", "Idle", {}}});
    const TComparison comparison = CompareResults(old, now);
    ASSERT_EQ(comparison.Rows.size(), 4u);
    const struct {
        const char* Challenge;
        const char* Function;
        TVerdict Verdict;
        double Ratio;
    } expected[] = {
        {"ValLong", "Kept", TVerdict::Slower, 2.0},
        {"ValLong", "Gone", TVerdict::Removed, kNoValue},
        {"ValExt", "Kept", TVerdict::Faster, 0.5},
        {"ValLong", "Fresh", TVerdict::Added, kNoValue},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(comparison.Rows[i].Challenge, expected[i].Challenge);
        EXPECT_EQ(comparison.Rows[i].Function, expected[i].Function);
        EXPECT_EQ(comparison.Rows[i].Verdict, expected[i].Verdict);
        if (std::isnan(expected[i].Ratio))
            EXPECT_TRUE(std::isnan(comparison.Rows[i].Ratio));
        else
            EXPECT_DOUBLE_EQ(comparison.Rows[i].Ratio, expected[i].Ratio);
    }
    EXPECT_EQ(comparison.Rows[3].NewMean, 5.0);
}

TEST(ResultsComparisonTest, MachineNotesNameWhatDiffersButNotTheMeasuredClock)
{
    const std::vector<TFunctionRuns> runs = {{"ValLong", "F", {10}}};
    const TResultsReport base = MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3000.0 MHz, 8 CPU cores");
    EXPECT_TRUE(CompareResults(base, MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3012.7 MHz, 8 CPU cores"))
                    .MachineNotes.empty());
    EXPECT_TRUE(CompareResults(base, MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3012,7 MHz, 8 CPU cores"))
                    .MachineNotes.empty());
    const TComparison cpu =
        CompareResults(base, MakeReport(runs, "Xeon (GenuineIntel, type 0), 3000.0 MHz, 8 CPU cores"));
    ASSERT_EQ(cpu.MachineNotes.size(), 1u);
    EXPECT_EQ(cpu.MachineNotes[0].rfind("CPU: \"Ryzen", 0), 0u) << cpu.MachineNotes[0];

    TResultsReport build = base;
    build.Machine.Compiler = "clang 16";
    build.Machine.CompileFlags = "O3";
    const TComparison notes = CompareResults(base, build);
    EXPECT_EQ(
        notes.MachineNotes,
        (std::vector<std::string>{"Compiler: \"GNU C++ 12.2.0\" -> \"clang 16\"", "Compile flags: \"O2\" -> \"O3\""}));
}

}  // namespace
