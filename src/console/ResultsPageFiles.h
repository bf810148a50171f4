// The HTML results page of the console's -rh command, with its charts.
#pragma once

#include <string>
#include <vector>

#include "reports/ResultsPage.h"

// What the page names as the file of the results this invocation ran.
inline constexpr const char* kThisInvocation = "this invocation";

// The chart of every challenge on every machine with benchmark results, drawn as -p draws it,
// through the window module; without the module, none, and why.
TPageCharts DrawPageCharts(const TResultsPage& page);

// Gathers the sources into the page, draws its charts and saves it atomically.
void WriteResultsPage(const std::string& fileName, std::vector<TPageSource> sources);
