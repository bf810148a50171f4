// The JSON results model of what a manager has run: the machine, every challenge with its
// functions, their validation outcome and benchmark runs, and the spreads.
#pragma once

#include <ctime>
#include <string>

#include "framework/ZentakChallengeManagementUnit.h"
#include "reports/ResultsFile.h"

// The moment as ISO 8601 UTC, "2024-05-01T12:34:56Z".
std::string FormatUtcMoment(std::time_t Moment);

// This machine and build as the results file describes them (the first call measures the
// processor clock).
TResultsMachine DescribeThisMachine();

// Every function of the challenges, in registration order, with the manager's finished runs of
// it in the order they ran and its last validation outcome.
TResultsReport BuildResultsReport(TZentakChallengeManager& Manager, const TZentakChallengeArray& Challenges,
                                  std::time_t Moment);
