// Program entry: start-up, the mode decision, console or window mode, shutdown.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "ui/StartupUnit.h"
#include "ui/ZentakConsoleUnit.h"
#ifndef ZENTAK_NO_UI
#include "ui/MainFormUnit.h"
#endif

namespace {

void ReportFatal(const char* kind, const char* message)
{
    std::fprintf(stderr, "DizEZ: %s: %s\n", kind, message);
}

int RunWindowMode(int argc, char** argv)
{
#ifdef ZENTAK_NO_UI
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "DizEZ: this build has no window; use the console switches -i, -v, -b, -r and -rv\n");
    return 1;
#else
    return RunMainWindow(argc, argv);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (DizEZ -r | head) makes the write fail instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    int exitCode = 0;
    try {
        InitializeModules();
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (IsWindowMode(arguments))
            exitCode = RunWindowMode(argc, argv);
        else
            RunConsoleMode(arguments);
    } catch (const Exception& e) {
        ReportFatal(e.ClassName(), e.Message().c_str());
        exitCode = 1;
    } catch (const std::exception& e) {
        ReportFatal("error", e.what());
        exitCode = 1;
    }
    FinalizeModules();
    return exitCode;
}
