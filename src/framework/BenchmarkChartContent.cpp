/*
 * Turns benchmark results into the plain data of a chart, from the live manager or from a loaded
 * results model. Both paths run alike: BarOf reduces the runs of a function to one bar, the bars
 * are sorted by the place of the function's first run, and OrderedBars puts them in display order.
 * The interval levels met on the way are tracked for IntervalLegend. The live path collects under
 * the manager's lock, because it reads the results through pointers from the manager; sorting
 * happens afterwards on copies.
 */
#include "framework/BenchmarkChartContent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Cleanup.h"
#include "reports/ResultsStatistics.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// A bar of the function's runs. A run without a finite total has nothing to draw: it counts as
// failed, like a run that failed its benchmark.
TChartBar BarOf(const std::string& name, const TResultsFunction& results, int32_t benchmarkCount)
{
    TChartBar bar;
    bar.Name = name;
    bar.FailedValidation = results.Validation == TResultsValidation::Failed;
    std::vector<TResultsRun> drawn;
    for (const TResultsRun& run : results.Runs)
        if (!run.Failed() && std::isfinite(run.Total))
            drawn.push_back(run);
    // Whatever was not drawn counts as failed: of 5 runs, one failed and one with an infinite
    // total give Runs 3 and FailedRuns 2.
    bar.Runs = static_cast<int32_t>(drawn.size());
    bar.FailedRuns = static_cast<int32_t>(results.Runs.size() - drawn.size());
    // Without a drawn run the bar keeps NaN for the mean and both ends, so the statistics below
    // get at least one total.
    if (!bar.HasBar())
        return bar;
    const std::vector<double> totals = SuccessfulTotals(drawn);
    bar.Mean = Mean(totals);
    const TTotalsRange range = Range(totals);
    bar.Lowest = range.Lowest;
    bar.Highest = range.Highest;
    // A ranking with an empty Rank means unranked: the bar then keeps the range of its runs and
    // gets no interval mark.
    if (results.Ranking && !results.Ranking->Rank.empty()) {
        bar.Rank = results.Ranking->Rank;
        bar.IntervalMark = true;
        bar.Lowest = results.Ranking->IntervalLow;
        bar.Highest = results.Ranking->IntervalHigh;
    }
    // The parts keep the proportions of the mean sub-results and add up to the mean total.
    bar.Segments = SplitInProportion(bar.Mean, ScoreSums(drawn, benchmarkCount));
    return bar;
}

// The bars in the chart's order, from the order they ran in.
std::vector<TChartBar> OrderedBars(std::vector<TChartBar> bars, const TChartOrder& order)
{
    // Descending flips each of the three tests, so functions without a bar then come first and
    // equal means go by name backwards. Means are compared when both sides have a bar, so the NaN
    // of an empty one cannot break the ordering the sort needs.
    const auto byMean = [&order](const TChartBar& a, const TChartBar& b) {
        if (a.HasBar() != b.HasBar())
            return a.HasBar() != order.Descending;
        if (a.HasBar() && a.Mean != b.Mean)
            return (a.Mean < b.Mean) != order.Descending;
        return order.Descending ? b.Name < a.Name : a.Name < b.Name;
    };
    std::stable_sort(bars.begin(), bars.end(), byMean);
    std::vector<TChartBar> ordered;
    // A listed function is taken out of the sorted bars as it is placed, so it cannot show up
    // twice; one without an entry is passed over.
    for (const TZentakChallengeFunction* f : order.Functions) {
        auto listed = std::find_if(bars.begin(), bars.end(), [f](const TChartBar& b) { return b.Function == f; });
        if (listed != bars.end()) {
            ordered.push_back(*listed);
            bars.erase(listed);
        }
    }
    ordered.insert(ordered.end(), bars.begin(), bars.end());
    return ordered;
}

// The legend of the interval marks, over the levels the ranked bars reach; empty without one.
std::string IntervalLegend(double lowest, double highest)
{
    // Both callers start highest at -1, so a negative value here means that no bar had an interval
    // mark.
    if (highest < 0.0)
        return std::string();
    // The texts are compared, not the numbers: levels that print alike give one figure, while
    // 0.875 and 0.96875 give 87.5-96.88.
    return "interval of the median, " + LevelPercentText(lowest) +
        (LevelPercentText(highest) != LevelPercentText(lowest) ? "-" + LevelPercentText(highest) : std::string()) +
        " %";
}

}  // namespace

std::string ChartFooter()
{
    return "CPU: " + GetCPUDescription() + "   Generated on: " + FormatReportDateTime(std::time(nullptr)) +
        "   DizEZ " + GetProgramVersion();
}

TChartContent CollectChartContent(TZentakChallengeManager& manager, TZentakChallenge* challenge,
                                  const TChartOrder& order, const std::string& footer)
{
    TChartContent content;
    content.Title = challenge->GetName() + " (v " + challenge->GetVersion() + ")";
    content.Footer = footer;
    const int32_t m = challenge->BenchmarkCount();
    for (int32_t k = 1; k <= m; ++k)
        content.SegmentNames.push_back("SubBench " + std::to_string(k));

    // Each bar with the place of its function's first run, the order before any sorting.
    std::vector<std::pair<uint32_t, TChartBar>> found;
    manager.Lock();
    {
        const ScopeExit unlock([&] { manager.Unlock(); });
        // Levels are fractions, so these starts lie outside their range and the first level found
        // replaces both.
        double lowest = 2.0;
        double highest = -1.0;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
            const TZentakChallengeFunction* function = challenge->GetFunctions(i);
            const TResultsFunction* results = manager.FunctionResults(challenge, function);
            if (results == nullptr || results->Runs.empty())
                continue;
            found.emplace_back(results->Runs.front().Order, BarOf(function->Name, *results, m));
            // BarOf knows the name alone; OrderedBars finds the listed functions by this pointer.
            found.back().second.Function = function;
            if (found.back().second.IntervalMark) {
                lowest = std::min(lowest, results->Ranking->IntervalLevel);
                highest = std::max(highest, results->Ranking->IntervalLevel);
            }
        }
        content.IntervalLegend = IntervalLegend(lowest, highest);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TChartBar> bars;
    for (auto& entry : found)
        bars.push_back(std::move(entry.second));
    content.Bars = OrderedBars(std::move(bars), order);
    return content;
}

TChartContent ChartContentOfResults(const TResultsChallenge& challenge, const std::string& footer,
                                    const std::function<std::string(const std::string&)>& shown)
{
    TChartContent content;
    content.Title = shown(challenge.Name) + " (v " + shown(challenge.Version) + ")";
    content.Footer = footer;
    for (int32_t k = 1; k <= challenge.BenchmarkCount; ++k)
        content.SegmentNames.push_back("SubBench " + std::to_string(k));
    // The model's functions are in registration order and their runs in the order they ran.
    std::vector<std::pair<uint32_t, TChartBar>> found;
    double lowest = 2.0;
    double highest = -1.0;
    for (const TResultsFunction& function : challenge.Functions)
        if (!function.Runs.empty()) {
            found.emplace_back(function.Runs.front().Order,
                               BarOf(shown(function.Name), function, challenge.BenchmarkCount));
            if (found.back().second.IntervalMark) {
                lowest = std::min(lowest, function.Ranking->IntervalLevel);
                highest = std::max(highest, function.Ranking->IntervalLevel);
            }
        }
    content.IntervalLegend = IntervalLegend(lowest, highest);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TChartBar> bars;
    for (auto& entry : found)
        bars.push_back(std::move(entry.second));
    // The default order lists no function, which suits bars whose Function stays null: they go by
    // mean, fastest first.
    content.Bars = OrderedBars(std::move(bars), TChartOrder());
    return content;
}

std::vector<TChartContent> CollectAllChartContents(TZentakChallengeManager& manager, const std::string& footer)
{
    // The lock is taken anew for each challenge inside CollectChartContent, while one footer is
    // shared by all the charts.
    std::vector<TChartContent> contents;
    for (TZentakChallenge* challenge : GetChallenges())
        if (manager.HasResults(challenge))
            contents.push_back(CollectChartContent(manager, challenge, TChartOrder(), footer));
    return contents;
}
