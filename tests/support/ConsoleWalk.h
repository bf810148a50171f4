// A console walk through the program's entry, in this process: what the application printed on
// its output handle, what reached standard output (reports without a file name) and standard
// error, and the exit code. The entry's guard turns an exception that ends the walk into the
// one error line and exit code 1, as for the program.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/ReportCompositionUnit.h"
#include "support/CaptureOutput.h"

struct TConsoleWalkOptions {
    // The application made as the program makes it, its lines on standard output in order with
    // the reports written there; else it has an output handle of its own.
    bool LinesOnStandardOutput = false;
    // Standard output closed during the walk, as for a program started without one.
    bool WithoutStandardOutput = false;
    // Progress on a handle of its own (only with the application's own output handle).
    bool CaptureProgress = false;
    // The later -v, -vx and -b commands run in worker processes with these choices; else here.
    std::optional<TEngineChoices> Workers;
};

struct TConsoleWalk {
    int ExitCode = 0;
    std::string Lines;
    std::string Output;
    std::string Errors;
    std::string Progress;
    // The seconds the walk ran within.
    std::time_t Began = 0;
    std::time_t Ended = 0;

    // The text with every report moment of the walk's seconds written as MaskedMoment().
    std::string Masked(std::string text) const
    {
        for (std::time_t t = Began; t <= Ended; ++t) {
            const std::string moment = FormatReportDateTime(t);
            for (size_t at = text.find(moment); at != std::string::npos; at = text.find(moment, at))
                text.replace(at, moment.size(), MaskedMoment());
        }
        return text;
    }
    // A "Generated on" moment as Masked writes it.
    static std::string MaskedMoment() { return std::string(FormatReportDateTime(0).size(), '#'); }
};

inline TConsoleWalk WalkConsole(const std::vector<std::string>& arguments, const TConsoleWalkOptions& options = {})
{
    TConsoleWalk walk;
    TCapturedOutput lines;
    TCapturedOutput output;
    TCapturedOutput errors;
    TCapturedOutput progress;
    {
        // Standard error first: with standard output closed, its saved copy would take handle 1.
        TRedirectedStandardError redirectedErrors(errors);
        TRedirectedHandle redirectedOutput(STDOUT_FILENO, options.WithoutStandardOutput ? nullptr : &output);
        walk.Began = std::time(nullptr);
        walk.ExitCode = RunGuardedEntry([&] {
            std::optional<TZentakConsoleModeApplication> application;
            if (options.LinesOnStandardOutput)
                application.emplace();
            else
                application.emplace(lines.Handle(), options.CaptureProgress ? progress.Handle() : -1);
            if (options.Workers)
                application->UseWorkers(*options.Workers);
            application->Run(arguments);
            return application->ExitCode();
        });
        walk.Ended = std::time(nullptr);
    }
    walk.Lines = lines.Text();
    walk.Output = output.Text();
    walk.Errors = errors.Text();
    walk.Progress = progress.Text();
    return walk;
}
