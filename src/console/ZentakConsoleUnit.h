// Console mode: the switches on the command line, run one after the other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/WorkerRunSource.h"
#include "framework/ZentakChallengeManagementUnit.h"

class TZentakConsoleModeApplication {
public:
    // Lines on standard output; progress on standard error when that is a terminal.
    TZentakConsoleModeApplication();
    // Lines and progress on the given handles; -1 for either means none.
    TZentakConsoleModeApplication(int outputHandle, int progressHandle);
    ~TZentakConsoleModeApplication();
    TZentakConsoleModeApplication(const TZentakConsoleModeApplication&) = delete;
    TZentakConsoleModeApplication& operator=(const TZentakConsoleModeApplication&) = delete;

    void ConsoleWrite(const std::string& text);
    void ConsoleWriteLine(const std::string& text = std::string());

    void InfoCommand();
    void InvalidCommand(const std::string& argument);
    void BenchmarkCommand(const std::string& className);
    void ValidateCommand(const std::string& className);
    void ReportCommand(const std::string& fileName);
    void ValidationReportCommand(const std::string& fileName);
    // -rk [file name]: the ranking report, plain text on standard output or separated values
    // into the file, as -r.
    void RankingReportCommand(const std::string& fileName);
    // -p file: the charts of every challenge with benchmark results, stacked in one PNG or SVG
    // image chosen by the extension and saved as a whole. Without results it writes no file
    // and says so on standard error; that is no failure. Run checks every -p file up front.
    void ChartCommand(const std::string& fileName);
    // -rj [file name]: the JSON results of everything run so far, into the file (saved as a
    // whole) or to standard output.
    void JsonReportCommand(const std::string& fileName);
    // -c old.json new.json: compares two results files and prints the table; both files are
    // read and checked before anything is printed.
    void CompareCommand(const std::string& oldFileName);
    // -rh page.html [results.json ...]: one HTML page of the results of this invocation, or
    // of the files alone (one machine each); every file is read and checked before it is made.
    void ResultsPageCommand(const std::string& fileName);
    // -h, -help, --help: the switches, what each does and where reports go.
    void HelpCommand();
    // -l file: loads a candidate library (tried first in a process of its own) and registers
    // its candidates after those already registered; a library with a fault is refused whole.
    void LoadCommand(const std::string& fileName);
    // -j N: the later -v, -vx and -b commands run in worker processes, N side by side.
    void JobsCommand(const std::string& count);
    // -t SECONDS: a unit of work in a worker that runs longer is ended and fails.
    void TimeLimitCommand(const std::string& seconds);
    // -vx [class name]: every function of every challenge (or of the named one) against its
    // challenge's exact model on generated texts, through the workers like -v.
    void ExtendedValidateCommand(const std::string& className);
    // -n COUNT: generated texts per function for the later -vx commands.
    void TextCountCommand(const std::string& count);
    // -seed N: the generator's seed for the later -vx commands.
    void SeedCommand(const std::string& seed);
    // -m MB: the data limit of each worker process started after it, in MiB; without it, the
    // default of DefaultMemoryLimitMB for the number of workers.
    void MemoryLimitCommand(const std::string& megabytes);
    // Runs the later -v, -vx and -b commands in worker processes with these choices, which the
    // later -j, -t and -m change (the program does this at start-up, with no choices: one worker
    // per processor); until then they run in this process.
    void UseWorkers(const TEngineChoices& choices);
    // The report of the given kind: plain text on standard output when the file name is empty;
    // else into the file, plain text or separated values (list separator, quoted cells).
    void WriteReportTo(const std::string& fileName, TReportKind kind, bool plain);

    // Walks the arguments (program path not included) and runs each command in turn.
    void Run(const std::vector<std::string>& arguments);
    // 2 once any argument was an invalid command (the walk still goes on), else 0, so a
    // script with a mistyped switch does not take the run for a success.
    int ExitCode() const { return FInvalidCommandSeen ? 2 : 0; }

private:
    // Where the lines go: standard output, or -1 when the process has none.
    const int OutputHandle;
    // Lives from the first to the last command, so a report shows what earlier commands ran.
    const std::unique_ptr<TZentakChallengeManager> Manager;
    // Where the running step's progress goes: standard error when it is a terminal, else -1
    // (nothing is shown). Standard output never carries progress.
    const int FProgressHandle;

    void HandleBeginBenchmark(TZentakChallengeManager* sender, TZentakChallenge* challenge,
                              TZentakChallengeFunction* function, int32_t index, int32_t count);
    void HandleMessage(TZentakChallengeManager* sender, const std::string& text);
    void HandleStatus(TZentakChallengeManager* sender, const std::string& text, bool busy);
    void HandleBeginValidation(TZentakChallengeManager* sender, TZentakChallenge* challenge,
                               TZentakChallengeFunction* function, int32_t index, int32_t count);
    void HandleProgress(TZentakChallengeManager* sender, int32_t position, int32_t maximum);
    void ClearProgress();
    // The registered challenges that a -b or -v option selects (all when it is empty).
    void ForSelectedChallenges(const std::string& className,
                               const std::function<void(TZentakChallenge*, const TZentakChallengeFunctionArray&)>& run);

    const std::vector<std::string>* FArguments = nullptr;
    size_t FIndex = 0;
    std::string NextArgument();
    std::string FRunningStep;  // the last busy status text
    bool FProgressShown = false;  // a progress line stands on FProgressHandle
    bool FInvalidCommandSeen = false;
    bool FUseWorkers = false;
    // -j, -t and -m; 0 for what was not given.
    TEngineChoices FChoices;
    uint64_t FTextCount = kDefaultTextCount;
    uint64_t FSeed = kDefaultSeed;

public:
    // What -vx uses without -n and -seed.
    static constexpr uint64_t kDefaultTextCount = 2000000;
    static constexpr uint64_t kDefaultSeed = 20261224;
    // The run source for the next request: workers with the current settings (given back), or
    // this process (nullptr).
    TWorkerRunSource* ChooseRunSource();
};

// The values of -j, -t, -m, -n and -seed as the switches take them; anything else throws
// EConvertError with the switch's message. The window's run settings check with them too.
int32_t JobsOptionValue(const std::string& count);
int32_t TimeLimitOptionValue(const std::string& seconds);
int32_t MemoryLimitOptionValue(const std::string& megabytes);
uint64_t TextCountOptionValue(const std::string& count);
uint64_t SeedOptionValue(const std::string& seed);

// The up-front check of an -m option: a positive whole number of MiB, else EConvertError.
void CheckMemoryLimitOption(const std::string& megabytes);
// The up-front checks of -n (a positive whole number) and -seed (0 to 2^64 - 1).
void CheckTextCountOption(const std::string& count);
void CheckSeedOption(const std::string& seed);

// The line before the findings of an extended validation.
std::string ExtendedValidationHeading(uint64_t seed, uint64_t count);

// False as soon as one argument begins with '-'.
bool IsWindowMode(const std::vector<std::string>& arguments);
// Runs console mode over the arguments and gives the exit code; an error leaving a command
// passes on.
int RunConsoleMode(const std::vector<std::string>& arguments);
