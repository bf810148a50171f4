// Mean, spread and range of benchmark totals, and the two rules by which runs enter them. Every
// report, chart and comparison takes its statistics from here.
#pragma once

#include <cstdint>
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
