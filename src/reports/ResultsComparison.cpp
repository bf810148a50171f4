/*
 * Pairs the benchmarked functions of two result reports, judges each pair and lays the outcome out
 * as a plain text table. CompareResults indexes both reports by challenge and function name, then
 * walks the old report and after it the new one. SideOf condenses a function's runs into a TSide,
 * and Decide turns two sides into a verdict by a rank test or, with few runs, by setting the
 * difference of the means against the spread. FormatComparison only prints the finished rows; a
 * NaN in them stands for a value that does not exist and becomes an empty cell.
 */
#include "reports/ResultsComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "reports/ReportWriterUnit.h"
#include "reports/ResultsStatistics.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A side's mean and spread are over its successful runs only: a failed run has no time to
// compare, and counting it as the reports do (SpreadCountingFailedRuns) would drown the
// difference in the failure. Failed runs are counted apart.
struct TSide {
    std::vector<double> Totals;  // of the successful runs
    double Mean = kNaN;
    double Spread = kNaN;
    size_t Runs = 0;
    size_t Failed = 0;
};

TSide SideOf(const TResultsFunction& function)
{
    TSide side;
    side.Runs = function.Runs.size();
    side.Totals = SuccessfulTotals(function.Runs);
    side.Mean = MeanOfSuccessfulRuns(function.Runs);
    side.Spread = SpreadOfSuccessfulRuns(function.Runs);
    // Whatever SuccessfulTotals leaves out counts as failed: 5 runs with 3 totals give 2. The
    // subtraction is unsigned, so it relies on there being no more totals than runs.
    side.Failed = side.Runs - side.Totals.size();
    return side;
}

// Expects a function with runs on both sides and fills everything but the names and run counts,
// which the caller sets. One side below kMinRankTestRuns successful runs is enough to fall back
// from the rank test to the spread rule.
void Decide(TComparisonRow& row, const TSide& old, const TSide& now)
{
    row.OldMean = old.Mean;
    row.NewMean = now.Mean;
    row.OldSpread = old.Spread;
    row.NewSpread = now.Spread;
    // Only a zero divisor needs the guard: a NaN mean passes the test and makes the quotient NaN
    // by itself.
    row.Ratio = row.OldMean != 0.0 ? row.NewMean / row.OldMean : kNaN;
    row.P = kNaN;
    if (old.Totals.empty() || now.Totals.empty()) {
        row.Verdict = TVerdict::NotComparable;
        row.Method = TVerdictMethod::None;
        return;
    }
    if (old.Totals.size() >= kMinRankTestRuns && now.Totals.size() >= kMinRankTestRuns) {
        row.Method = RankTestIsExact(old.Totals.size(), now.Totals.size()) ? TVerdictMethod::RankExact
                                                                           : TVerdictMethod::RankNormal;
        row.P = MannWhitneyP(old.Totals, now.Totals);
        if (row.P >= kSignificance) {
            row.Verdict = TVerdict::Same;
            return;
        }
        // P is used only to tell whether the sides differ; the direction comes from this separate
        // check. Totals are times, so the smaller side is the faster one.
        row.Verdict = LeansSmaller(now.Totals, old.Totals) ? TVerdict::Faster : TVerdict::Slower;
        return;
    }
    // Too few runs for ranks: a difference of the means beyond the larger spread counts; a
    // side without a spread (one run) contributes none.
    row.Method = TVerdictMethod::Spread;
    const double spread =
        std::max(std::isnan(row.OldSpread) ? 0.0 : row.OldSpread, std::isnan(row.NewSpread) ? 0.0 : row.NewSpread);
    const double difference = row.NewMean - row.OldMean;
    // Spreads are fractions, so the limit is scaled by the old mean. With spreads of 0.05 and 0.03
    // and an old mean of 100 the limit is 5: a new mean of 104 is the same, 106 is slower. With
    // one run on each side the limit is 0, and only equal means are the same.
    if (std::fabs(difference) <= spread * std::fabs(row.OldMean))
        row.Verdict = TVerdict::Same;
    else
        row.Verdict = difference < 0 ? TVerdict::Faster : TVerdict::Slower;
}

// The CPU line without its measured clock (", 2893.2 MHz"), which differs between any two runs.
std::string CPUWithoutClock(const std::string& line)
{
    const size_t unit = line.rfind(" MHz");
    if (unit == std::string::npos)
        return line;
    // Steps back over the number, taking a comma as well as a point as its decimal sign. The blank
    // before the number ends the walk, so the comma that separates it from the CPU name is not
    // swallowed.
    size_t start = unit;
    while (start > 0 &&
           ((line[start - 1] >= '0' && line[start - 1] <= '9') || line[start - 1] == '.' || line[start - 1] == ','))
        --start;
    // Cuts only if a number was found and ", " stands before it: "X, 2893.2 MHz" becomes "X", and
    // text after the unit is kept. The test start >= 2 must come first, or start - 2 would wrap
    // around.
    if (start < unit && start >= 2 && line.compare(start - 2, 2, ", ") == 0)
        return line.substr(0, start - 2) + line.substr(unit + 4);
    return line;
}

void NoteDifference(std::vector<std::string>& notes, const char* what, const std::string& old, const std::string& now)
{
    notes.push_back(std::string(what) + ": \"" + old + "\" -> \"" + now + "\"");
}

using TKey = std::pair<std::string, std::string>;

// Each function of the report with runs, keyed by challenge and function name, each key's
// occurrences in file order.
std::map<TKey, std::vector<const TResultsFunction*>> FunctionsWithRuns(const TResultsReport& report)
{
    // The lists point into the report, so the map is usable only while the report lives and its
    // vectors stay unchanged.
    std::map<TKey, std::vector<const TResultsFunction*>> functions;
    for (const TResultsChallenge& challenge : report.Challenges)
        for (const TResultsFunction& function : challenge.Functions)
            if (!function.Runs.empty())
                functions[{challenge.Name, function.Name}].push_back(&function);
    return functions;
}

std::string Number(const char* format, double x)
{
    if (std::isnan(x))
        return std::string();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, x);
    return buffer;
}

std::string MethodText(const TComparisonRow& row)
{
    switch (row.Method) {
    case TVerdictMethod::RankExact:
        return "U test, exact";
    case TVerdictMethod::RankNormal:
        return "U test, normal";
    case TVerdictMethod::Spread:
        return "spread";
    default:
        // Rows without a method are either not comparable, which is explained here, or present on
        // one side only, where the verdict already says enough.
        if (row.Verdict == TVerdict::NotComparable)
            return "no successful run";
        return std::string();
    }
}

std::string RunsText(size_t runs, size_t failed)
{
    if (runs == 0)
        return std::string();
    // 5 runs of which 2 failed give "5 (2 failed)"; without a failure the number stands alone.
    return std::to_string(runs) + (failed != 0 ? " (" + std::to_string(failed) + " failed)" : std::string());
}

}  // namespace

const char* VerdictText(TVerdict Verdict)
{
    switch (Verdict) {
    case TVerdict::Faster:
        return "faster";
    case TVerdict::Slower:
        return "slower";
    case TVerdict::Same:
        return "same within noise";
    case TVerdict::Added:
        return "added";
    case TVerdict::Removed:
        return "removed";
    default:
        return "not comparable";
    }
}

TComparison CompareResults(const TResultsReport& Old, const TResultsReport& New)
{
    TComparison comparison;
    // The clock is left out of the test only; the note quotes both lines in full.
    if (CPUWithoutClock(Old.Machine.CPU) != CPUWithoutClock(New.Machine.CPU))
        NoteDifference(comparison.MachineNotes, "CPU", Old.Machine.CPU, New.Machine.CPU);
    if (Old.Machine.Compiler != New.Machine.Compiler)
        NoteDifference(comparison.MachineNotes, "Compiler", Old.Machine.Compiler, New.Machine.Compiler);
    if (Old.Machine.CompileFlags != New.Machine.CompileFlags)
        NoteDifference(comparison.MachineNotes, "Compile flags", Old.Machine.CompileFlags, New.Machine.CompileFlags);

    const auto olds = FunctionsWithRuns(Old);
    const auto news = FunctionsWithRuns(New);
    auto occurrence = [](const std::map<TKey, std::vector<const TResultsFunction*>>& functions, const TKey& key,
                         size_t index) -> const TResultsFunction* {
        const auto at = functions.find(key);
        return at != functions.end() && index < at->second.size() ? at->second[index] : nullptr;
    };
    auto walk = [&](const TResultsReport& report, bool isOld) {
        std::map<TKey, size_t> seen;
        for (const TResultsChallenge& challenge : report.Challenges) {
            for (const TResultsFunction& function : challenge.Functions) {
                if (function.Runs.empty())
                    continue;
                const TKey key{challenge.Name, function.Name};
                // Functions without runs are skipped before counting, as in FunctionsWithRuns, so
                // the index is also the position in the other report's list. A name found twice in
                // the old report and once in the new one pairs at index 0 and gives a Removed row
                // at index 1.
                const size_t index = seen[key]++;
                const TResultsFunction* other = occurrence(isOld ? news : olds, key, index);
                // Pairs are made on the old side's walk; the new walk adds what has no pair.
                if (!isOld && other != nullptr)
                    continue;
                TComparisonRow row;
                row.Challenge = challenge.Name;
                row.Function = function.Name;
                const TSide side = SideOf(function);
                if (other == nullptr) {
                    row.Verdict = isOld ? TVerdict::Removed : TVerdict::Added;
                    (isOld ? row.OldMean : row.NewMean) = side.Mean;
                    (isOld ? row.OldSpread : row.NewSpread) = side.Spread;
                    (isOld ? row.OldRuns : row.NewRuns) = side.Runs;
                    (isOld ? row.OldFailed : row.NewFailed) = side.Failed;
                } else {
                    const TSide now = SideOf(*other);
                    Decide(row, side, now);
                    row.OldRuns = side.Runs;
                    row.OldFailed = side.Failed;
                    row.NewRuns = now.Runs;
                    row.NewFailed = now.Failed;
                }
                comparison.Rows.push_back(std::move(row));
            }
        }
    };
    // The order of the two walks is the order of the rows: pairs and removed functions first,
    // added ones last.
    walk(Old, true);
    walk(New, false);
    return comparison;
}

std::string FormatComparison(const TComparison& Comparison, const std::string& OldName, const std::string& NewName)
{
    TReportWriterTextPlain writer;
    writer.WriteLine("Comparison of " + OldName + " (old) and " + NewName + " (new)");
    writer.WriteLine(std::string());
    if (!Comparison.MachineNotes.empty()) {
        writer.WriteLine("Note: the two files come from different machines or builds:");
        for (const std::string& note : Comparison.MachineNotes)
            writer.WriteLine("  " + note);
        writer.WriteLine(std::string());
    }
    writer.BeginTable(std::string());
    writer.AddRow({"Challenge", "Function", "Old runs", "New runs", "Old mean", "New mean", "New/old", "Old spread",
                   "New spread", "Verdict", "Method", "p"},
                  true);
    for (const TComparisonRow& row : Comparison.Rows) {
        // A P of 0.00004 would print as 0.0000, hence the "<0.0001" form. A NaN P fails that
        // comparison and reaches Number, which leaves the cell empty. Spreads are printed as
        // percentages: 0.0123 becomes "1.2%".
        writer.AddRow({row.Challenge, row.Function, RunsText(row.OldRuns, row.OldFailed),
                       RunsText(row.NewRuns, row.NewFailed), Number("%.1f", row.OldMean), Number("%.1f", row.NewMean),
                       Number("%.3f", row.Ratio), Number("%.1f%%", row.OldSpread * 100.0),
                       Number("%.1f%%", row.NewSpread * 100.0), VerdictText(row.Verdict), MethodText(row),
                       row.P < 0.0001 ? std::string("<0.0001") : Number("%.4f", row.P)},
                      false);
    }
    // The plain writer collects the cells until here, because the column widths depend on the
    // longest cell; the closing line may only follow afterwards.
    writer.EndTable();
    if (Comparison.Rows.empty())
        writer.WriteLine("No function was benchmarked in either file.");
    return writer.GetText();
}
