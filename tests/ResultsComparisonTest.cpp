// The comparison of two results models: the verdicts and the methods that reached them (the
// rank test itself is ResultsStatisticsTest's), the matching of functions and the machine notes.
#include "reports/ResultsComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ResultsReports.h"

namespace {

// ---- The comparison ----

TEST(ResultsComparisonTest, VerdictsAndTheirMethods)
{
    // A NaN total stands for a failed run in the rows below.
    const double nan = std::nan("");
    // Totals are times, so lower is better. Series(100, 1, 10) against Series(80, 1, 10) is 100 to
    // 109 against 80 to 89, which do not overlap.
    const struct {
        const char* Name;
        std::vector<double> Old;
        std::vector<double> New;
        TVerdict Verdict;
        // The method depends on the successful runs. With four or more a side the rank test
        // decides: 10 and 10 take the exact form, 25 and 25 the normal approximation. Four apart
        // on each side give p = 2/70, about 0.029, and one swap gives 4/70, about 0.057, which is
        // over the 0.05 limit. With fewer runs the means are held against the spreads: 102 against
        // 103 stays within them, 102 against 91 does not.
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
        // Both reports hold the same single function, so the pair must come out as one row.
        const TComparison comparison =
            CompareResults(MakeReport({{"ValLong", "F", c.Old}}), MakeReport({{"ValLong", "F", c.New}}));
        // An ASSERT leaves the whole test, which keeps Rows[0] from being read when there is no
        // row.
        ASSERT_EQ(comparison.Rows.size(), 1u);
        const TComparisonRow& row = comparison.Rows[0];
        EXPECT_EQ(row.Verdict, c.Verdict);
        EXPECT_EQ(row.Method, c.Method);
        // The run counts include failed runs: the "failed run" case expects 4 old runs although
        // only three totals enter the verdict.
        EXPECT_EQ(row.OldRuns, c.Old.size());
        EXPECT_EQ(row.NewRuns, c.New.size());
        EXPECT_TRUE(comparison.MachineNotes.empty());
        // Only the rank tests are expected to give a p value; for the other methods P is left
        // unchecked.
        if (c.Method == TVerdictMethod::RankExact || c.Method == TVerdictMethod::RankNormal) {
            EXPECT_FALSE(std::isnan(row.P));
        }
    }
}

TEST(ResultsComparisonTest, FunctionsAreMatchedByChallengeAndNameAndTheRestAddedOrRemoved)
{
    // "Kept" stands in both challenges with different totals, so matching by name alone would mix
    // them up. "Idle" has no runs on either side and must give no row.
    const TResultsReport old = MakeReport(
        {{"ValLong", "Kept", {10}}, {"ValLong", "Gone", {10}}, {"ValExt", "Kept", {30}}, {"ValExt", "Idle", {}}});
    // "Fresh" comes first here but is expected last: rows follow the old report's order, and added
    // functions come after them.
    const TResultsReport now = MakeReport(
        {{"ValLong", "Fresh", {5}}, {"ValLong", "Kept", {20}}, {"ValExt", "Kept", {15}}, {"ValExt", "Idle", {}}});
    const TComparison comparison = CompareResults(old, now);
    ASSERT_EQ(comparison.Rows.size(), 4u);
    const struct {
        const char* Challenge;
        const char* Function;
        TVerdict Verdict;
        // The ratio is new mean over old mean: 20 / 10 = 2.0 is slower, 15 / 30 = 0.5 is faster.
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
        // NaN compares unequal even to itself, so an expected missing ratio needs its own check.
        if (std::isnan(expected[i].Ratio))
            EXPECT_TRUE(std::isnan(comparison.Rows[i].Ratio));
        else
            EXPECT_DOUBLE_EQ(comparison.Rows[i].Ratio, expected[i].Ratio);
    }
    // An added function has no ratio but still carries its new mean.
    EXPECT_EQ(comparison.Rows[3].NewMean, 5.0);
}

TEST(ResultsComparisonTest, MachineNotesNameWhatDiffersButNotTheMeasuredClock)
{
    const std::vector<TFunctionRuns> runs = {{"ValLong", "F", {10}}};
    const TResultsReport base = MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3000.0 MHz, 8 CPU cores");
    EXPECT_TRUE(CompareResults(base, MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3012.7 MHz, 8 CPU cores"))
                    .MachineNotes.empty());
    // The clock must also be recognised when it is written with a decimal comma.
    EXPECT_TRUE(CompareResults(base, MakeReport(runs, "Ryzen (AuthenticAMD, type 0), 3012,7 MHz, 8 CPU cores"))
                    .MachineNotes.empty());
    const TComparison cpu =
        CompareResults(base, MakeReport(runs, "Xeon (GenuineIntel, type 0), 3000.0 MHz, 8 CPU cores"));
    ASSERT_EQ(cpu.MachineNotes.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(cpu.MachineNotes[0].rfind("CPU: \"Ryzen", 0), 0u) << cpu.MachineNotes[0];

    // Two fields of a copy are changed, so exactly two notes are due, with the compiler before its
    // flags.
    TResultsReport build = base;
    build.Machine.Compiler = "clang 16";
    build.Machine.CompileFlags = "O3";
    const TComparison notes = CompareResults(base, build);
    EXPECT_EQ(
        notes.MachineNotes,
        (std::vector<std::string>{"Compiler: \"GNU C++ 12.2.0\" -> \"clang 16\"", "Compile flags: \"O2\" -> \"O3\""}));
}

}  // namespace
