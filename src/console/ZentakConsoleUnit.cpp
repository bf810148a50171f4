#include "console/ZentakConsoleUnit.h"

#include <unistd.h>

#include <ctime>

#include "console/ChartFiles.h"
#include "framework/CandidateLibraryUnit.h"
#include "framework/ResultsReportBuilder.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/AtomicFileSave.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "reports/ReportWriterUnit.h"
#include "reports/ResultsComparison.h"
#include "reports/ResultsFile.h"

namespace {

using TCommand = void (TZentakConsoleModeApplication::*)(const std::string&);
using TPlainCommand = void (TZentakConsoleModeApplication::*)();

const struct {
    const char* Name;
    TCommand Command;  // a command that takes an option
    TPlainCommand PlainCommand;  // a command that takes none
} Commands[] = {
    {"b", &TZentakConsoleModeApplication::BenchmarkCommand, nullptr},
    {"i", nullptr, &TZentakConsoleModeApplication::InfoCommand},
    {"r", &TZentakConsoleModeApplication::ReportCommand, nullptr},
    {"rv", &TZentakConsoleModeApplication::ValidationReportCommand, nullptr},
    {"p", &TZentakConsoleModeApplication::ChartCommand, nullptr},
    {"rj", &TZentakConsoleModeApplication::JsonReportCommand, nullptr},
    {"c", &TZentakConsoleModeApplication::CompareCommand, nullptr},
    {"v", &TZentakConsoleModeApplication::ValidateCommand, nullptr},
    {"h", nullptr, &TZentakConsoleModeApplication::HelpCommand},
    {"help", nullptr, &TZentakConsoleModeApplication::HelpCommand},
    {"-help", nullptr, &TZentakConsoleModeApplication::HelpCommand},
    {"j", &TZentakConsoleModeApplication::JobsCommand, nullptr},
    {"l", &TZentakConsoleModeApplication::LoadCommand, nullptr},
    {"t", &TZentakConsoleModeApplication::TimeLimitCommand, nullptr},
};

bool IsCommandName(const std::string& name)
{
    for (const auto& entry : Commands)
        if (name == entry.Name)
            return true;
    return false;
}

// A switch begins with '-', or with '/' when a command of that name exists: on this system an
// absolute file name also begins with '/', and "-r /tmp/x.csv" must name the file.
bool IsSwitch(const std::string& argument)
{
    if (argument.size() <= 1)
        return false;
    return argument[0] == '-' || (argument[0] == '/' && IsCommandName(argument.substr(1)));
}

const char* const UsageLines[] = {
    "Usage: DizEZ [switch [option]] ...",
    "  -i                 list the challenges (with their class names) and their functions",
    "  -v [class name]    validate every function of every challenge, or of the named challenge",
    "  -b [class name]    benchmark likewise; repeat -b to measure the spread of runs",
    "  -r [file name]     benchmark report: plain text to standard output, or separated values",
    "                     (list separator, quoted cells) into the file",
    "  -rv [file name]    validation report: plain text to standard output or into the file",
    "  -p file            charts of the benchmark results as a .png or .svg image (by the",
    "                     extension), every challenge with results stacked; needs no display",
    "  -rj [file name]    results as JSON (docs/results-schema.json): machine, validation",
    "                     outcomes and messages, every run; to standard output or into the file",
    "  -c old new         compare two -rj files: mean totals, ratio, spreads and a verdict per",
    "                     function (Mann-Whitney U test from 4 runs a side, else the spreads)",
    "  -l file            load the candidates of a shared library (include/zentak/candidate.h);",
    "                     loading runs the library's code: load only libraries you trust",
    "  -j N               run the later -v and -b in N worker processes side by side (default:",
    "                     one per processor); a candidate that crashes, aborts, exits or hangs",
    "                     costs its verdict there, never the run",
    "  -t SECONDS         time limit of one unit of work in a worker (default 300)",
    "  -h, -help, --help  this text",
    "Switches may also begin with '/'. Commands run in the order given; a report shows what the",
    "commands before it ran. Without switches DizEZ opens its window.",
    "Exit code: 0 when every command ran, 1 when one failed (its error is on standard error),",
    "2 when an argument was not a valid command (the others still run).",
};

}  // namespace

TZentakConsoleModeApplication::TZentakConsoleModeApplication()
    : TZentakConsoleModeApplication(GetStdOutputHandle(), isatty(STDERR_FILENO) ? STDERR_FILENO : -1)
{}

TZentakConsoleModeApplication::TZentakConsoleModeApplication(int outputHandle, int progressHandle)
    : OutputHandle(outputHandle), Manager(std::make_unique<TZentakChallengeManager>()), ProgressHandle(progressHandle)
{
    Manager->OnBeginBenchmark = [this](TZentakChallengeManager* sender, TZentakChallenge* challenge,
                                       TZentakChallengeFunction* function, int32_t index, int32_t count) {
        HandleBeginBenchmark(sender, challenge, function, index, count);
    };
    Manager->OnMessage = [this](TZentakChallengeManager* sender, const std::string& text) {
        HandleMessage(sender, text);
    };
    Manager->OnStatus = [this](TZentakChallengeManager* sender, const std::string& text, bool busy) {
        HandleStatus(sender, text, busy);
    };
    Manager->OnBeginValidation = [this](TZentakChallengeManager* sender, TZentakChallenge* challenge,
                                        TZentakChallengeFunction* function, int32_t index, int32_t count) {
        HandleBeginValidation(sender, challenge, function, index, count);
    };
    Manager->OnProgress = [this](TZentakChallengeManager* sender, int32_t position, int32_t maximum) {
        HandleProgress(sender, position, maximum);
    };
}

TZentakConsoleModeApplication::~TZentakConsoleModeApplication() = default;

void TZentakConsoleModeApplication::ConsoleWrite(const std::string& text)
{
    if (text.empty())
        return;
    ClearProgress();
    if (OutputHandle >= 0)
        WriteAll(OutputHandle, text);
}

void TZentakConsoleModeApplication::ConsoleWriteLine(const std::string& text)
{
    ConsoleWrite(text + "\r\n");
}

void TZentakConsoleModeApplication::InfoCommand()
{
    for (TZentakChallenge* challenge : GetChallenges()) {
        ConsoleWriteLine();
        ConsoleWriteLine("Challenge \"" + challenge->GetName() + "\"\tversion " + challenge->GetVersion() + "\t" +
                         challenge->ClassName());
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            ConsoleWriteLine(challenge->GetFunctions(i)->Name);
    }
}

void TZentakConsoleModeApplication::InvalidCommand(const std::string& argument)
{
    FInvalidCommandSeen = true;
    ConsoleWriteLine();
    ConsoleWriteLine("*** \"" + argument + "\" is not a valid command ***");
}

void TZentakConsoleModeApplication::HelpCommand()
{
    for (const char* line : UsageLines)
        ConsoleWriteLine(line);
}

namespace {

// A count from 1 up, as a switch's option; anything else is the user's error.
int32_t PositiveNumber(const std::string& text, const char* option, const char* what)
{
    int32_t value = 0;
    bool valid = !text.empty() && text.size() <= 9;
    for (char c : text)
        valid = valid && c >= '0' && c <= '9';
    if (valid)
        value = std::stoi(text);
    if (!valid || value < 1)
        throw EConvertError(std::string(option) + " needs " + what + " from 1 up" +
                            (text.empty() ? std::string(", and none was given") : ", not \"" + text + "\""));
    return value;
}

}  // namespace

void TZentakConsoleModeApplication::JobsCommand(const std::string& count)
{
    FEngine.Jobs = PositiveNumber(count, "-j", "a number of workers");
    FUseWorkers = true;
}

void TZentakConsoleModeApplication::TimeLimitCommand(const std::string& seconds)
{
    FEngine.TimeLimitSeconds = PositiveNumber(seconds, "-t", "a number of seconds");
}

void TZentakConsoleModeApplication::LoadCommand(const std::string& fileName)
{
    LoadCandidateLibraryAfterTrial(FEngine, fileName);
}

void TZentakConsoleModeApplication::UseWorkers(const TEngineSettings& settings)
{
    FEngine = settings;
    FUseWorkers = true;
}

void TZentakConsoleModeApplication::ChooseRunSource()
{
    FEngine.WorkerArguments = LibraryArguments(LoadedCandidateLibraries());
    if (FUseWorkers)
        Manager->SetRunSource(std::make_unique<TWorkerRunSource>(FEngine));
    else
        Manager->SetRunSource(nullptr);
}

void TZentakConsoleModeApplication::ForSelectedChallenges(
    const std::string& className,
    const std::function<void(TZentakChallenge*, const TZentakChallengeFunctionArray&)>& run)
{
    for (TZentakChallenge* challenge : GetChallenges()) {
        // Class names are compared exactly: case matters.
        if (!className.empty() && className != challenge->ClassName())
            continue;
        TZentakChallengeFunctionArray functions;
        functions.reserve(static_cast<size_t>(challenge->FunctionCount()));
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            functions.push_back(challenge->GetFunctions(i));
        run(challenge, functions);
    }
}

void TZentakConsoleModeApplication::BenchmarkCommand(const std::string& className)
{
    ChooseRunSource();
    ForSelectedChallenges(className,
                          [this](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
                              Manager->BenchmarkFunctions(challenge, functions);
                          });
}

void TZentakConsoleModeApplication::ValidateCommand(const std::string& className)
{
    ChooseRunSource();
    ForSelectedChallenges(className,
                          [this](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
                              Manager->ValidateFunctions(challenge, functions);
                          });
}

void TZentakConsoleModeApplication::ReportCommand(const std::string& fileName)
{
    WriteReportTo(fileName, rkBenchmark, false);
}

void TZentakConsoleModeApplication::ValidationReportCommand(const std::string& fileName)
{
    WriteReportTo(fileName, rkValidation, true);
}

void TZentakConsoleModeApplication::JsonReportCommand(const std::string& fileName)
{
    const std::string text = ResultsToJson(BuildResultsReport(*Manager, GetChallenges(), std::time(nullptr)));
    if (fileName.empty()) {
        // Asked again now, as for the other reports: the handle taken at start-up may have gone.
        if (!WriteAll(GetStdOutputHandle(), text))
            throw EStreamError("The JSON results cannot be written to standard output");
        return;
    }
    SaveFileAtomically(fileName, text.data(), text.size());
}

void TZentakConsoleModeApplication::CompareCommand(const std::string& oldFileName)
{
    const std::string newFileName = oldFileName.empty() ? std::string() : NextArgument();
    if (newFileName.empty())
        throw EResultsFileError("-c needs two results files, the old one and the new one");
    TResultsReport files[2] = {ReadResultsFile(oldFileName), ReadResultsFile(newFileName)};
    const std::string* names[2] = {&oldFileName, &newFileName};
    for (int i = 0; i < 2; ++i)
        if (CountRuns(files[i]) == 0)
            throw EResultsFileError("Results file \"" + *names[i] + "\" holds no benchmark runs");
    ConsoleWrite(FormatComparison(CompareResults(files[0], files[1]), oldFileName, newFileName));
}

void TZentakConsoleModeApplication::WriteReportTo(const std::string& fileName, TReportKind kind, bool plain)
{
    if (fileName.empty()) {
        TReportWriterTextPlain writer;
        Manager->WriteReport(GetChallenges(), writer, kind);
        // Asked again now: the handle taken at start-up may have gone since.
        writer.SaveToStream(GetStdOutputHandle());
        return;
    }
    std::unique_ptr<TReportWriterText> writer;
    if (plain)
        writer = std::make_unique<TReportWriterTextPlain>();
    else
        writer = std::make_unique<TReportWriterTextSeparated>(std::string(1, FormatSettings().ListSeparator), true);
    Manager->WriteReport(GetChallenges(), *writer, kind);
    writer->SaveToFile(fileName);
}

void TZentakConsoleModeApplication::HandleBeginBenchmark(TZentakChallengeManager*, TZentakChallenge* challenge,
                                                         TZentakChallengeFunction* function, int32_t, int32_t)
{
    ConsoleWriteLine();
    ConsoleWriteLine("Benchmarking " + challenge->GetName() + "." + function->Name);
}

void TZentakConsoleModeApplication::HandleMessage(TZentakChallengeManager*, const std::string& text)
{
    ConsoleWriteLine(text);
}

void TZentakConsoleModeApplication::HandleStatus(TZentakChallengeManager*, const std::string& text, bool)
{
    if (!text.empty()) {
        FRunningStep = text;
        ConsoleWriteLine(text);
    }
}

void TZentakConsoleModeApplication::HandleProgress(TZentakChallengeManager*, int32_t position, int32_t maximum)
{
    if (ProgressHandle < 0)
        return;
    // One line that overwrites itself; ESC [K clears what a longer earlier text left.
    WriteAll(ProgressHandle,
             "\r" + FRunningStep + ": step " + std::to_string(position) + " of " + std::to_string(maximum) + "\x1b[K");
    FProgressShown = true;
}

void TZentakConsoleModeApplication::ClearProgress()
{
    if (!FProgressShown)
        return;
    WriteAll(ProgressHandle, "\r\x1b[K");
    FProgressShown = false;
}

void TZentakConsoleModeApplication::HandleBeginValidation(TZentakChallengeManager*, TZentakChallenge* challenge,
                                                          TZentakChallengeFunction* function, int32_t, int32_t)
{
    ConsoleWriteLine();
    ConsoleWriteLine("Validating " + challenge->GetName() + "." + function->Name);
}

std::string TZentakConsoleModeApplication::NextArgument()
{
    if (FIndex + 1 < FArguments->size() && !IsSwitch((*FArguments)[FIndex + 1]))
        return (*FArguments)[++FIndex];
    return std::string();
}

void TZentakConsoleModeApplication::Run(const std::vector<std::string>& arguments)
{
    FArguments = &arguments;
    // The progress line is cleared also when a command fails, before the error is written.
    struct TEndOfWalk {
        TZentakConsoleModeApplication* Application;
        ~TEndOfWalk()
        {
            Application->ClearProgress();
            Application->FArguments = nullptr;
        }
    } endOfWalk{this};
    // A chart file that cannot be written is refused before the first command runs, not after
    // the benchmarks that were to fill it.
    for (size_t i = 0; i < arguments.size(); ++i)
        if (IsSwitch(arguments[i]) && arguments[i].substr(1) == "p")
            CheckChartFile(i + 1 < arguments.size() && !IsSwitch(arguments[i + 1]) ? arguments[i + 1] : std::string());
    for (FIndex = 0; FIndex < arguments.size(); ++FIndex) {
        const std::string& argument = arguments[FIndex];
        if (!IsSwitch(argument)) {
            InvalidCommand(argument);
            continue;
        }
        const std::string name = argument.substr(1);
        bool found = false;
        for (const auto& entry : Commands) {
            if (name != entry.Name)
                continue;
            found = true;
            if (entry.Command)
                (this->*entry.Command)(NextArgument());
            else
                (this->*entry.PlainCommand)();
            break;
        }
        if (!found)
            InvalidCommand(argument);
    }
}

bool IsWindowMode(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!argument.empty() && argument[0] == '-')
            return false;
    return true;
}

int RunConsoleMode(const std::vector<std::string>& arguments)
{
    TZentakConsoleModeApplication application;
    TEngineSettings engine;
    engine.Jobs = DefaultJobCount();
    application.UseWorkers(engine);
    application.Run(arguments);
    return application.ExitCode();
}
