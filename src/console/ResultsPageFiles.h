// The HTML results page of the console's -rh command, with its charts; also the page of one
// session that the window saves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/ResultsPage.h"

class TZentakChallengeManager;
struct TChartContent;

// What the page names as the file of the results this invocation ran.
inline constexpr const char* kThisInvocation = "this invocation";

// Draws each chart content alone as an SVG document, in order; EOSError when it cannot.
using TChartSvgRenderer = std::function<std::vector<std::string>(const std::vector<TChartContent>& contents)>;

// The chart of every challenge on every machine with benchmark results, drawn as -p draws it:
// by render, or when it is empty through the window module; without the module, none, and why.
TPageCharts DrawPageCharts(const TResultsPage& page, const TChartSvgRenderer& render = {});

// Gathers the sources into the page, draws its charts and saves it atomically.
void WriteResultsPage(const std::string& fileName, std::vector<TPageSource> sources,
                      const TChartSvgRenderer& render = {});

// The page of what the manager has run alone, as the one source kThisInvocation: -rh without
// files. The window draws its charts itself, since it is the module.
void WriteInvocationResultsPage(const std::string& fileName, TZentakChallengeManager& manager,
                                const TChartSvgRenderer& render = {});
