// The console's chart files, drawn by the window module: a Qt application on the offscreen
// platform for as long as the drawing takes, so no display is needed and none is asked about.
#pragma once

#include <string>
#include <vector>

#include "framework/BenchmarkChartContent.h"

class TZentakChallengeManager;

// Draws the charts of every challenge with benchmark results and saves them atomically
// (EFileError when the file cannot be saved; the format comes from the extension). Qt's own
// warnings are silenced meanwhile; the process locale is as it was afterwards.
void WriteChartFileOffscreen(const std::string& fileName, TZentakChallengeManager& manager);

// Each content drawn alone as an SVG document, in the same way.
std::vector<std::string> RenderChartSvgsOffscreen(const std::vector<TChartContent>& contents);
