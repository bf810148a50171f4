#include "reports/ResultsStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double Mean(const std::vector<double>& Values)
{
    if (Values.empty())
        return kNaN;
    double sum = 0.0;
    for (double x : Values)
        sum += x;
    return sum / static_cast<double>(Values.size());
}

TTotalsRange Range(const std::vector<double>& Values)
{
    if (Values.empty())
        return {kNaN, kNaN};
    const auto [lo, hi] = std::minmax_element(Values.begin(), Values.end());
    return {*lo, *hi};
}

double Spread(const std::vector<double>& Values)
{
    if (Values.size() < 2)
        return kNaN;
    const double mean = Mean(Values);
    // No relative spread exists around a mean of zero.
    if (mean == 0.0)
        return kNaN;
    const TTotalsRange range = Range(Values);
    return std::max(range.Highest - mean, mean - range.Lowest) / mean;
}

double ReportedTotal(const TResultsRun& Run)
{
    return Run.Failed() ? kFailedTotal : Run.Total;
}

double SpreadCountingFailedRuns(const std::vector<double>& ReportedTotals)
{
    std::vector<double> counted;
    for (double total : ReportedTotals)
        if (std::isfinite(total))
            counted.push_back(total);
    return Spread(counted);
}

double SpreadCountingFailedRuns(const std::vector<TResultsRun>& Runs)
{
    std::vector<double> totals;
    for (const TResultsRun& run : Runs)
        totals.push_back(ReportedTotal(run));
    return SpreadCountingFailedRuns(totals);
}

std::vector<double> SuccessfulTotals(const std::vector<TResultsRun>& Runs)
{
    std::vector<double> totals;
    for (const TResultsRun& run : Runs)
        if (!run.Failed())
            totals.push_back(run.Total);
    return totals;
}

double MeanOfSuccessfulRuns(const std::vector<TResultsRun>& Runs)
{
    return Mean(SuccessfulTotals(Runs));
}

double SpreadOfSuccessfulRuns(const std::vector<TResultsRun>& Runs)
{
    return Spread(SuccessfulTotals(Runs));
}

std::vector<double> SplitInProportion(double Whole, const std::vector<double>& Parts)
{
    double sum = 0.0;
    for (double x : Parts)
        sum += x;
    std::vector<double> shares;
    for (double x : Parts)
        shares.push_back(sum > 0.0 ? Whole * x / sum : 0.0);
    return shares;
}

std::vector<double> ScoreSums(const std::vector<TResultsRun>& Runs, int32_t BenchmarkCount)
{
    std::vector<double> sums(static_cast<size_t>(std::max<int32_t>(BenchmarkCount, 0)), 0.0);
    for (const TResultsRun& run : Runs)
        for (size_t k = 0; k < sums.size() && k < run.SubResults.size(); ++k)
            if (std::isfinite(run.SubResults[k]))
                sums[k] += run.SubResults[k];
    return sums;
}
