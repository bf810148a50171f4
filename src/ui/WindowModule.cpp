// The entries of the window module. DizEZ loads this shared module only for window mode and
// for chart files, so any other console run never loads Qt; the module's code uses the
// program's own registry and manager, which the executable exports.
#include <type_traits>

#include "console/WindowModuleLoader.h"
#include "ui/ChartFileMode.h"
#include "ui/WindowMode.h"

extern "C" __attribute__((visibility("default"))) int zentak_run_main_window(int argc, char** argv)
{
    return RunMainWindow(argc, argv);
}

// Errors pass on as the program's exceptions: module and program share one C++ runtime.
extern "C" __attribute__((visibility("default"))) void zentak_write_charts(const char* fileName,
                                                                           TZentakChallengeManager* manager)
{
    WriteChartFileOffscreen(fileName, *manager);
}

extern "C" __attribute__((visibility("default"))) void
zentak_render_chart_svgs(const std::vector<TChartContent>* contents, std::vector<std::string>* svgs)
{
    *svgs = RenderChartSvgsOffscreen(*contents);
}

static_assert(std::is_same_v<decltype(&zentak_run_main_window), TRunMainWindowEntry>);
static_assert(std::is_same_v<decltype(&zentak_write_charts), TWriteChartsEntry>);
static_assert(std::is_same_v<decltype(&zentak_render_chart_svgs), TRenderChartSvgsEntry>);
