// The window module, libzentak_window.so beside the program, holds everything that needs Qt:
// the window and the drawing of chart files. The program loads it only for those, so every
// other run stays free of Qt. The module uses the program's own registry, manager and
// exceptions, which the executable exports.
#pragma once

#include <string>
#include <vector>

class TZentakChallengeManager;
struct TChartContent;

// Where the module is looked for: beside the executable.
std::string WindowModulePath();
// Empty when the module can be loaded; else why not, for an error message.
std::string WindowModuleMissing();
// The module's entry point of that name, loading the module on first use; EOSError when it
// cannot be loaded or lacks the entry. The module stays loaded: Qt's exit handlers run after
// main returns.
void* WindowModuleEntry(const char* name);

// The module's entries.
inline constexpr const char* kRunMainWindowEntry = "zentak_run_main_window";
using TRunMainWindowEntry = int (*)(int argc, char** argv);
// Draws the charts of every challenge with benchmark results into the file; failures pass on
// as the program's exceptions.
inline constexpr const char* kWriteChartsEntry = "zentak_write_charts";
using TWriteChartsEntry = void (*)(const char* fileName, TZentakChallengeManager* manager);
// Draws each chart content alone as an SVG document, in order.
inline constexpr const char* kRenderChartSvgsEntry = "zentak_render_chart_svgs";
using TRenderChartSvgsEntry = void (*)(const std::vector<TChartContent>* contents, std::vector<std::string>* svgs);
