// Mean, spread and range of benchmark totals, the two rules by which runs enter them, the rank
// test, the intervals and the ranking of one challenge's functions. Every report, chart and
// comparison takes its statistics from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/ResultsModel.h"

// The total a failed run has in the reports: the largest 32-bit unsigned value, so failed runs
// sort after every real total.
inline constexpr double kFailedTotal = 4294967295.0;

struct TTotalsRange {
    double Lowest;
    double Highest;
};

// NaN for no values.
double Mean(const std::vector<double>& Values);
// (largest deviation from the mean) / mean; NaN with fewer than two values or around a mean of 0.
double Spread(const std::vector<double>& Values);
// The smallest and the largest value; both NaN for no values.
TTotalsRange Range(const std::vector<double>& Values);

// The total of a run as the reports show and sort it: kFailedTotal for a failed run.
double ReportedTotal(const TResultsRun& Run);

// The spread of the reports: every total that is neither NaN nor infinite counts, a failed run
// with kFailedTotal, so one failure among good runs shows as a spread close to 100%. Totals are
// given as the runs' reported totals (NaN for a run that has not finished).
double SpreadCountingFailedRuns(const std::vector<double>& ReportedTotals);
double SpreadCountingFailedRuns(const std::vector<TResultsRun>& Runs);

// The comparison's rule: over the totals of the runs that finished, in order; failed runs are
// left out.
std::vector<double> SuccessfulTotals(const std::vector<TResultsRun>& Runs);
double MeanOfSuccessfulRuns(const std::vector<TResultsRun>& Runs);
double SpreadOfSuccessfulRuns(const std::vector<TResultsRun>& Runs);

// Each part's share of the whole, kept in the proportions of the parts: the parts of a bar whose
// length is the mean total. All zero when the parts add up to nothing.
std::vector<double> SplitInProportion(double Whole, const std::vector<double>& Parts);
// The score sums of each benchmark over the runs, a score that was not obtained counting 0.
std::vector<double> ScoreSums(const std::vector<TResultsRun>& Runs, int32_t BenchmarkCount);

// Both sides need at least this many successful runs for the rank test; with fewer, a
// comparison falls back to the spread threshold and a ranking leaves the function unranked.
inline constexpr std::size_t kMinRankTestRuns = 4;
// Up to this many runs on both sides together the rank test's p is exact; above, it is the
// normal approximation.
inline constexpr std::size_t kMaxExactRankRuns = 40;
inline constexpr double kSignificance = 0.05;

// ---- The two-sided Mann-Whitney U test ----

// Exact p under the permutation distribution of the rank sum, given the ties the samples have
// (midranks; without ties this is the classic exact distribution).
double MannWhitneyExactP(const std::vector<double>& a, const std::vector<double>& b);
// The normal approximation with tie correction and continuity correction; 1 when every value
// is the same.
double MannWhitneyNormalP(const std::vector<double>& a, const std::vector<double>& b);
// U of sample a: the number of pairs (x of a, y of b) with x > y, ties counting one half.
double MannWhitneyU(const std::vector<double>& a, const std::vector<double>& b);

// True when the rank test of samples of these sizes is exact.
bool RankTestIsExact(std::size_t a, std::size_t b);
// The two-sided p of the samples: exact up to kMaxExactRankRuns runs together, else normal.
double MannWhitneyP(const std::vector<double>& a, const std::vector<double>& b);
// True when a's ranks lean to the smaller values: U of a below half the pairs.
bool LeansSmaller(const std::vector<double>& a, const std::vector<double>& b);

// ---- Intervals and the ranking ----

// The level an interval aims at; from few runs it reaches less (TTotalsInterval::Level).
inline constexpr double kIntervalLevel = 0.95;

// A distribution-free interval for the median total: the k-th smallest and the k-th largest of
// the n values, k the largest that still covers the median with probability kIntervalLevel
// (by the binomial distribution of values below the median); from 4 or 5 values even the
// smallest and the largest reach only 87.5 % or 93.75 %, which Level then says.
struct TTotalsInterval {
    double Low;
    double High;
    double Level;  // 0 .. 1; NaN for no values
};
TTotalsInterval MedianInterval(const std::vector<double>& Values);
// A level in percent with as many decimals as it has, up to two: "87.5", "93.75", "96.88" with
// "." as the point (or the separator given); empty when it is not finite.
std::string LevelPercentText(double Level, char DecimalSeparator = '.');

// ---- Digits that tell a table's numbers apart ----

inline constexpr int kFewestSignificantDigits = 3;
inline constexpr int kMostSignificantDigits = 7;

// A number with Digits significant digits, halves away from zero (of its shortest decimal
// form), trailing zeros kept: 51.5 and 52 at 3 are "51.5" and "52.0". The whole part is never
// rounded away (123456 at 3 is "123456"). Empty for NaN, "failed" for an infinity.
std::string SignificantText(double X, int Digits, char DecimalSeparator = '.');

// A row of a table of one challenge's times: its mean and its interval, NaN where absent.
struct TDigitsRow {
    double Mean;
    double Low;
    double High;
};
// The one number of significant digits for the table's means and bounds: the fewest from
// kFewestSignificantDigits to kMostSignificantDigits at which every interval's low and high
// read apart where they differ, and so do the means of neighbouring rows (rows without a mean
// skipped); kMostSignificantDigits when even that does not tell them all apart.
int DistinguishingDigits(const std::vector<TDigitsRow>& Rows);

// exp of the mean of the logarithms: the mean of ratios that treats 2x and 0.5x alike; NaN for
// none.
double GeometricMean(const std::vector<double>& Values);

// The function the reference module registers for a challenge: "ValLong (RTL)" of the
// challenge "ValLong", by the reference author.
bool IsReferenceFunction(const TResultsChallenge& Challenge, const TResultsFunction& Function);

// Fills Ranking of every function of the challenge with runs (over the successful runs only)
// and clears it for those without: rank 1 + the number of functions significantly faster by
// the rank test, "=" before a rank that two or more share; fewer than kMinRankTestRuns
// successful runs leave a function unranked with the reason.
void RankFunctions(TResultsChallenge& Challenge);
void RankFunctions(TResultsReport& Report);
