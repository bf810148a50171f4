// Results models written in by hand, for the comparison and for results files: one benchmark per
// challenge and a total per run.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "reports/ResultsModel.h"

// Builds results models from a flat list of functions and their run totals. MakeReport groups
// neighbouring entries by challenge name, and Series makes evenly spaced totals to fill them.
struct TFunctionRuns {
    std::string Challenge;
    std::string Function;
    std::vector<double> Totals;  // NaN: a failed run
};

inline TResultsReport MakeReport(const std::vector<TFunctionRuns>& functions,
                                 const std::string& cpu = "CPU X, 3000.0 MHz")
{
    TResultsReport report;
    report.Generated = "2024-05-01T12:34:56Z";
    report.Machine.CPU = cpu;
    report.Machine.Compiler = "GNU C++ 12.2.0";
    report.Machine.CompileFlags = "O2";
    // Runs on across functions and challenges: two functions with three totals each get 0 to 2 and
    // 3 to 5.
    uint32_t order = 0;
    for (const TFunctionRuns& f : functions) {
        // Only the last challenge is compared, so a challenge's functions must be adjacent: A, B,
        // A gives three challenges.
        if (report.Challenges.empty() || report.Challenges.back().Name != f.Challenge)
            report.Challenges.push_back(TResultsChallenge{f.Challenge, "T" + f.Challenge, "1", 1, {}});
        TResultsFunction function;
        function.Name = f.Function;
        for (double total : f.Totals)
            function.Runs.push_back(
                TResultsRun{std::isnan(total) ? TRunState::Failed : TRunState::Finished, {total}, total, order++, {}});
        report.Challenges.back().Functions.push_back(function);
    }
    return report;
}

inline std::vector<double> Series(double first, double step, int count)
{
    std::vector<double> values;
    // Series(10, 0.5, 3) gives 10, 10.5, 11; a count of zero or less gives none.
    for (int i = 0; i < count; ++i)
        values.push_back(first + step * i);
    return values;
}
