// OWNER: task D (console run commands); the shell below is the lead's.
// Console mode: the switches on the command line, run one after the other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#if __has_include("framework/ZentakChallengeManagementUnit.h")
#include "framework/ZentakChallengeManagementUnit.h"
#define ZENTAK_HAVE_MANAGER 1
#endif

class TZentakConsoleModeApplication {
public:
    TZentakConsoleModeApplication();
    ~TZentakConsoleModeApplication();

    void ConsoleWrite(const std::string& text);
    void ConsoleWriteLine(const std::string& text = std::string());

    void InfoCommand();
    void InvalidCommand(const std::string& argument);
    void BenchmarkCommand(const std::string& className);
    void ValidateCommand(const std::string& className);
    void ReportCommand(const std::string& fileName);
    void ValidationReportCommand(const std::string& fileName);

    // Walks the arguments (program path not included) and runs each command in turn.
    void Run(const std::vector<std::string>& arguments);

    // Standard output, or -1 when the process has none.
    int OutputHandle;
#ifdef ZENTAK_HAVE_MANAGER
    std::unique_ptr<TZentakChallengeManager> Manager;
#endif

private:
    const std::vector<std::string>* FArguments = nullptr;
    size_t FIndex = 0;
    std::string NextArgument();
};

// False as soon as one argument begins with '-'.
bool IsWindowMode(const std::vector<std::string>& arguments);
// Runs console mode over the arguments; an error leaving a command passes on.
void RunConsoleMode(const std::vector<std::string>& arguments);
