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
    const int exitCode = RunGuardedEntry([&] {
        InitializeModules();
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (IsWindowMode(arguments))
            return RunWindowMode(argc, argv);
        return RunConsoleMode(arguments);
    });
    FinalizeModules();
    return exitCode;
}
