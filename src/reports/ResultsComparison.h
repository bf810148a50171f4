// Comparing two results files: per function benchmarked in both, the mean totals, their ratio,
// the spreads and a verdict on whether the new runs are faster, slower or the same within noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "reports/ResultsFile.h"
#include "reports/ResultsStatistics.h"

// ---- The comparison ----

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

enum class TVerdict : uint8_t { Faster, Slower, Same, Added, Removed, NotComparable };
enum class TVerdictMethod : uint8_t { None, RankExact, RankNormal, Spread };

struct TComparisonRow {
    std::string Challenge;
    std::string Function;
    TVerdict Verdict = TVerdict::Same;
    TVerdictMethod Method = TVerdictMethod::None;
    // Over the successful runs (MeanOfSuccessfulRuns, SpreadOfSuccessfulRuns): a failed run is
    // left out here, where the reports' spread counts it (SpreadCountingFailedRuns); NaN where a
    // side has none (or, for spreads, fewer than two).
    double OldMean = kNoValue;
    double NewMean = kNoValue;
    double Ratio = kNoValue;  // new / old
    double OldSpread = kNoValue;
    double NewSpread = kNoValue;
    double P = kNoValue;  // only where the rank test decided
    std::size_t OldRuns = 0;  // all runs, failed ones included
    std::size_t NewRuns = 0;
    std::size_t OldFailed = 0;
    std::size_t NewFailed = 0;
};

struct TComparison {
    // One line per machine fact that differs: the CPU (its clock aside), compiler, flags.
    std::vector<std::string> MachineNotes;
    std::vector<TComparisonRow> Rows;
};

// Functions are matched by challenge name and function name (a name that repeats within a
// challenge is matched occurrence by occurrence). A function with runs on one side only is
// added or removed; one without runs on either side is left out. Rows follow the old file's
// order, the added ones after them in the new file's order.
TComparison CompareResults(const TResultsReport& Old, const TResultsReport& New);

// "faster", "slower", "same within noise", "added", "removed", "not comparable".
const char* VerdictText(TVerdict Verdict);

// The comparison as a plain text table with CR LF line ends, the machine notes above it.
std::string FormatComparison(const TComparison& Comparison, const std::string& OldName, const std::string& NewName);
