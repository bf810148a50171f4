// A console walk through the program's entry, in this process: the lines it printed on its
// output handle, what went to standard error, and its exit code.
#pragma once

#include <string>
#include <vector>

#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "support/CaptureOutput.h"

struct TConsoleWalk {
    int ExitCode = 0;
    std::string Lines;
    std::string Errors;
};

inline TConsoleWalk WalkConsole(const std::vector<std::string>& arguments)
{
    TConsoleWalk walk;
    TCapturedOutput output;
    TCapturedOutput errors;
    {
        TRedirectedStandardError redirected(errors);
        walk.ExitCode = RunGuardedEntry([&] {
            TZentakConsoleModeApplication application(output.Handle(), -1);
            application.Run(arguments);
            return application.ExitCode();
        });
    }
    walk.Lines = output.Text();
    walk.Errors = errors.Text();
    return walk;
}
