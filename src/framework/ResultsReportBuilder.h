// The results file of what a manager has run: its model laid over the registered challenges,
// with the machine and the moment.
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

// Every function of the challenges, in registration order, with what the manager's model holds
// of it (its finished runs in the order they ran, its last verdict), or no results at all.
TResultsReport BuildResultsReport(TZentakChallengeManager& Manager, const TZentakChallengeArray& Challenges,
                                  std::time_t Moment);

// The -rj text of what the manager has run: every registered challenge, at this moment.
std::string ResultsJsonOf(TZentakChallengeManager& Manager);
// That text saved atomically (EFileError when the file cannot be saved).
void SaveResultsJson(const std::string& FileName, TZentakChallengeManager& Manager);
