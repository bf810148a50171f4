// What a benchmark chart shows, one per challenge: a bar per benchmarked function with the mean
// of its runs, split into its sub-benchmarks, its rank, the interval of a ranked function's
// totals (the range of the runs of one with fewer) and the failures. It is
// gathered from the manager's results model, without any drawing, so that a chart can be built,
// shown and tested from fixed results; the window's chart and the image files draw it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/ZentakChallengeManagementUnit.h"

// One function's row of the chart.
struct TChartBar {
    const TZentakChallengeFunction* Function = nullptr;
    std::string Name;
    bool FailedValidation = false;
    // Finished runs with a total, and finished runs that failed their benchmark (or came to no
    // finite total).
    int32_t Runs = 0;
    int32_t FailedRuns = 0;
    // Over the runs with a total; NaN without any.
    double Mean = std::numeric_limits<double>::quiet_NaN();
    // The mark's ends: the interval of the ranking where the function is ranked (IntervalMark),
    // else the lowest and highest total.
    double Lowest = std::numeric_limits<double>::quiet_NaN();
    double Highest = std::numeric_limits<double>::quiet_NaN();
    bool IntervalMark = false;
    // "1", "=2"; empty when unranked.
    std::string Rank;
    // The mean split in proportion of the mean sub-results, one part per sub-benchmark.
    std::vector<double> Segments;

    bool HasBar() const { return Runs > 0; }
    bool HasRange() const { return Runs >= 2; }
    // The name as the chart shows it: the rank before it.
    std::string Label() const { return Rank.empty() ? Name : Rank + " " + Name; }
};

struct TChartContent {
    std::string Title;
    // The machine and the moment, so that a saved picture tells where it was measured.
    std::string Footer;
    std::vector<std::string> SegmentNames;
    // Top to bottom.
    std::vector<TChartBar> Bars;
    // The legend of the interval marks, with the levels they reach ("interval of the median,
    // 87.5 %", "... 87.5-96.88 %"); empty without any.
    std::string IntervalLegend;
};

// The order of the bars, top to bottom: the listed functions first, in their order; the others
// by mean, fastest first (a function without a bar after every bar), ties by name. Descending
// turns the mean order round, as the results list does with its result column.
struct TChartOrder {
    std::vector<const TZentakChallengeFunction*> Functions;
    bool Descending = false;
};

// "CPU: <processor line>   Generated on: <moment>   DizEZ <version>".
std::string ChartFooter();

// The chart content of one challenge: every registered function with a finished run. Reads the
// model under the manager's lock.
TChartContent CollectChartContent(TZentakChallengeManager& manager, TZentakChallenge* challenge,
                                  const TChartOrder& order, const std::string& footer);

// The chart content of a challenge as a results file holds it (bars without a registered
// function), each text from the file passed through shown.
TChartContent ChartContentOfResults(const TResultsChallenge& challenge, const std::string& footer,
                                    const std::function<std::string(const std::string&)>& shown);

// The contents of every challenge that has benchmark results, in registry order.
std::vector<TChartContent> CollectAllChartContents(TZentakChallengeManager& manager, const std::string& footer);
