// The warning after benchmarks on a machine that was not quiet: the runs' disturbance against
// thresholds, and one line naming the worst figure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/ResultsModel.h"

// A run counts as disturbed from these figures on. Other programs' busy processors: at least
// this many, and at least this share of all (measured on 15 processors, totals grew by 1.4 % at
// 8 busy, 3.7 % at 11 and 9 % at 14, and not beyond the quiet spread below 4). Preemptions
// and migrations are recorded but warn of nothing: runs preempted up to 1640 times were no
// slower, the raised-priority worker being back at once.
inline constexpr double kBusyProcessorsWarning = 1.5;
inline constexpr double kBusyShareWarning = 0.25;
inline constexpr double kStealPercentWarning = 5.0;

// The run's figure that passed its threshold furthest, as the warning line names it; empty for
// a run without noise figures or none beyond its threshold. Weight: how far beyond (1 = at).
struct TNoiseFinding {
    double Weight = 0.0;
    std::string Text;
};
TNoiseFinding WorstNoise(const TResultsRunNoise& Noise);

// "Warning: other programs kept 13.1 of 15 processors busy during the benchmarks; times may be
// slow and uneven." for the worst run of the model whose place in the order of runs is at least
// FirstOrder; empty when none was disturbed.
std::string NoiseWarning(const TResultsReport& Model, uint32_t FirstOrder = 0);
