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

// Twice the midrank of every value of a followed by b, in that order, so that ranks stay whole.
std::vector<int64_t> DoubledMidranks(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<std::pair<double, size_t>> pooled;
    for (size_t i = 0; i < a.size(); ++i)
        pooled.emplace_back(a[i], i);
    for (size_t i = 0; i < b.size(); ++i)
        pooled.emplace_back(b[i], a.size() + i);
    std::sort(pooled.begin(), pooled.end());
    std::vector<int64_t> ranks(pooled.size());
    for (size_t first = 0; first < pooled.size();) {
        size_t last = first;
        while (last + 1 < pooled.size() && pooled[last + 1].first == pooled[first].first)
            ++last;
        // Ranks first+1 .. last+1 share their mean; twice that mean is first + last + 2.
        for (size_t i = first; i <= last; ++i)
            ranks[pooled[i].second] = static_cast<int64_t>(first + last + 2);
        first = last + 1;
    }
    return ranks;
}

// The sizes of the groups of equal values in the pooled samples.
std::vector<size_t> TieGroups(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> pooled(a);
    pooled.insert(pooled.end(), b.begin(), b.end());
    std::sort(pooled.begin(), pooled.end());
    std::vector<size_t> groups;
    for (size_t first = 0; first < pooled.size();) {
        size_t last = first;
        while (last + 1 < pooled.size() && pooled[last + 1] == pooled[first])
            ++last;
        groups.push_back(last - first + 1);
        first = last + 1;
    }
    return groups;
}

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
    side.Failed = side.Runs - side.Totals.size();
    return side;
}

void Decide(TComparisonRow& row, const TSide& old, const TSide& now)
{
    row.OldMean = old.Mean;
    row.NewMean = now.Mean;
    row.OldSpread = old.Spread;
    row.NewSpread = now.Spread;
    row.Ratio = row.OldMean != 0.0 ? row.NewMean / row.OldMean : kNaN;
    row.P = kNaN;
    if (old.Totals.empty() || now.Totals.empty()) {
        row.Verdict = TVerdict::NotComparable;
        row.Method = TVerdictMethod::None;
        return;
    }
    if (old.Totals.size() >= kMinRankTestRuns && now.Totals.size() >= kMinRankTestRuns) {
        const bool exact = old.Totals.size() + now.Totals.size() <= kMaxExactRankRuns;
        row.Method = exact ? TVerdictMethod::RankExact : TVerdictMethod::RankNormal;
        row.P = exact ? MannWhitneyExactP(old.Totals, now.Totals) : MannWhitneyNormalP(old.Totals, now.Totals);
        if (row.P >= kSignificance) {
            row.Verdict = TVerdict::Same;
            return;
        }
        // Which side the ranks lean to: a new U below half the pairs means smaller totals.
        const double half = static_cast<double>(old.Totals.size() * now.Totals.size()) / 2.0;
        row.Verdict = MannWhitneyU(now.Totals, old.Totals) < half ? TVerdict::Faster : TVerdict::Slower;
        return;
    }
    // Too few runs for ranks: a difference of the means beyond the larger spread counts; a
    // side without a spread (one run) contributes none.
    row.Method = TVerdictMethod::Spread;
    const double spread =
        std::max(std::isnan(row.OldSpread) ? 0.0 : row.OldSpread, std::isnan(row.NewSpread) ? 0.0 : row.NewSpread);
    const double difference = row.NewMean - row.OldMean;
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
    size_t start = unit;
    while (start > 0 &&
           ((line[start - 1] >= '0' && line[start - 1] <= '9') || line[start - 1] == '.' || line[start - 1] == ','))
        --start;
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
        if (row.Verdict == TVerdict::NotComparable)
            return "no successful run";
        return std::string();
    }
}

std::string RunsText(size_t runs, size_t failed)
{
    if (runs == 0)
        return std::string();
    return std::to_string(runs) + (failed != 0 ? " (" + std::to_string(failed) + " failed)" : std::string());
}

}  // namespace

double MannWhitneyU(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::vector<int64_t> ranks = DoubledMidranks(a, b);
    int64_t doubledSum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        doubledSum += ranks[i];
    const auto n = static_cast<double>(a.size());
    return static_cast<double>(doubledSum) / 2.0 - n * (n + 1.0) / 2.0;
}

double MannWhitneyExactP(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::vector<int64_t> ranks = DoubledMidranks(a, b);
    const size_t n = ranks.size();
    const size_t k = a.size();
    if (k == 0 || k == n)
        return 1.0;
    int64_t total = 0;
    for (int64_t r : ranks)
        total += r;
    // ways[j][s]: the number of j-element subsets of the ranks seen so far with doubled sum s,
    // scaled by 1 / C(n, k) at the end (counts up to C(40, 20) are exact in a double).
    std::vector<std::vector<double>> ways(k + 1, std::vector<double>(static_cast<size_t>(total) + 1, 0.0));
    ways[0][0] = 1.0;
    for (size_t i = 0; i < n; ++i) {
        const auto r = static_cast<size_t>(ranks[i]);
        for (size_t j = std::min(i + 1, k); j >= 1; --j)
            for (size_t s = static_cast<size_t>(total); s >= r; --s)
                ways[j][s] += ways[j - 1][s - r];
    }
    int64_t observed = 0;
    for (size_t i = 0; i < k; ++i)
        observed += ranks[i];
    // The mean doubled rank sum is k (n + 1); as far from it as observed, on either side.
    const auto centre = static_cast<int64_t>(k * (n + 1));
    const int64_t distance = std::llabs(observed - centre);
    double extreme = 0.0;
    double all = 0.0;
    for (size_t s = 0; s <= static_cast<size_t>(total); ++s) {
        all += ways[k][s];
        if (std::llabs(static_cast<int64_t>(s) - centre) >= distance)
            extreme += ways[k][s];
    }
    return std::min(1.0, extreme / all);
}

double MannWhitneyNormalP(const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n1 = static_cast<double>(a.size());
    const auto n2 = static_cast<double>(b.size());
    const double n = n1 + n2;
    if (a.empty() || b.empty())
        return 1.0;
    double ties = 0.0;
    for (size_t t : TieGroups(a, b)) {
        const auto x = static_cast<double>(t);
        ties += x * x * x - x;
    }
    const double variance = n1 * n2 / 12.0 * ((n + 1.0) - ties / (n * (n - 1.0)));
    if (!(variance > 0.0))
        return 1.0;
    const double distance = std::fabs(MannWhitneyU(a, b) - n1 * n2 / 2.0);
    const double z = std::max(0.0, distance - 0.5) / std::sqrt(variance);
    return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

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
        writer.AddRow({row.Challenge, row.Function, RunsText(row.OldRuns, row.OldFailed),
                       RunsText(row.NewRuns, row.NewFailed), Number("%.1f", row.OldMean), Number("%.1f", row.NewMean),
                       Number("%.3f", row.Ratio), Number("%.1f%%", row.OldSpread * 100.0),
                       Number("%.1f%%", row.NewSpread * 100.0), VerdictText(row.Verdict), MethodText(row),
                       row.P < 0.0001 ? std::string("<0.0001") : Number("%.4f", row.P)},
                      false);
    }
    writer.EndTable();
    if (Comparison.Rows.empty())
        writer.WriteLine("No function was benchmarked in either file.");
    return writer.GetText();
}
