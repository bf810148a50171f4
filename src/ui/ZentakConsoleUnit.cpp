/*
 * Runs the program from its command line. Run walks the arguments and sends each switch to its
 * command, which takes the next argument as its option through NextArgument and the shared FIndex.
 * Benchmarks, validations and reports all go through one Manager, so a report switch belongs after
 * the runs it is to show. While it works, the Manager calls back into the Handle methods, which
 * print progress to OutputHandle.
 */
#include "ui/ZentakConsoleUnit.h"

#include <functional>

#include "framework/ZentakChallengeUnit.h"
#include "platform/Console.h"
#include "platform/FormatSettings.h"
#include "reports/ReportWriterUnit.h"

namespace {

bool IsSwitch(const std::string& argument)
{
    // The size test comes first, so an empty argument is never indexed and a lone "-" or "/" is no
    // switch. "-b" and "/b" both are.
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/');
}

} // namespace

// The callbacks hold a plain pointer to this object, which owns the Manager, so the object has to
// stay in place for as long as the Manager can call them.
TZentakConsoleModeApplication::TZentakConsoleModeApplication() : OutputHandle(GetStdOutputHandle())
{
    using namespace std::placeholders;
    Manager = std::make_unique<TZentakChallengeManager>();
    Manager->OnBeginBenchmark = std::bind(&TZentakConsoleModeApplication::HandleBeginBenchmark, this, _1, _2, _3, _4, _5);
    Manager->OnMessage = std::bind(&TZentakConsoleModeApplication::HandleMessage, this, _1, _2);
    Manager->OnStatus = std::bind(&TZentakConsoleModeApplication::HandleStatus, this, _1, _2, _3);
    Manager->OnBeginValidation =
        std::bind(&TZentakConsoleModeApplication::HandleBeginValidation, this, _1, _2, _3, _4, _5);
}

TZentakConsoleModeApplication::~TZentakConsoleModeApplication() = default;

void TZentakConsoleModeApplication::ConsoleWrite(const std::string& text)
{
    // With no standard output the text is dropped and the commands still do their work.
    if (!text.empty() && OutputHandle >= 0)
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
    ConsoleWriteLine();
    ConsoleWriteLine("*** \"" + argument + "\" is not a valid command ***");
}

// Hands run each matching challenge together with its full function list. An empty className
// matches every challenge; a name that matches none runs nothing and prints nothing.
void TZentakConsoleModeApplication::ForSelectedChallenges(
    const std::string& className, const std::function<void(TZentakChallenge*, const TZentakChallengeFunctionArray&)>& run)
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
    ForSelectedChallenges(className, [this](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
        Manager->BenchmarkFunctions(challenge, functions);
    });
}

void TZentakConsoleModeApplication::ValidateCommand(const std::string& className)
{
    ForSelectedChallenges(className, [this](TZentakChallenge* challenge, const TZentakChallengeFunctionArray& functions) {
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

// The plain flag only counts for a named file: benchmark reports are then separated text,
// validation reports plain text. Without a file name both kinds go to standard output as plain
// text.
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
    // An empty status prints nothing, whereas HandleMessage turns an empty text into a blank line.
    if (!text.empty())
        ConsoleWriteLine(text);
}

void TZentakConsoleModeApplication::HandleBeginValidation(TZentakChallengeManager*, TZentakChallenge* challenge,
                                                          TZentakChallengeFunction* function, int32_t, int32_t)
{
    ConsoleWriteLine();
    ConsoleWriteLine("Validating " + challenge->GetName() + "." + function->Name);
}

// Gives the option after the current switch, or an empty string at the end of the list or before
// another switch. Taking it moves FIndex, so Run's loop doesn't see it again: for "-b", "X", "-r"
// the call at index 0 returns "X" and leaves 1, and the loop goes on at 2. Needs FArguments, which
// Run sets.
std::string TZentakConsoleModeApplication::NextArgument()
{
    if (FIndex + 1 < FArguments->size() && !IsSwitch((*FArguments)[FIndex + 1]))
        return (*FArguments)[++FIndex];
    return std::string();
}

void TZentakConsoleModeApplication::Run(const std::vector<std::string>& arguments)
{
    using TCommand = void (TZentakConsoleModeApplication::*)(const std::string&);
    // Names must match whole and in case: "rv" is not taken for "r", and "-B" is reported as
    // invalid.
    static const struct {
        const char* Name;
        TCommand Command; // nullptr: the listing, which takes no option
    } Commands[] = {
        {"b", &TZentakConsoleModeApplication::BenchmarkCommand},
        {"i", nullptr},
        {"r", &TZentakConsoleModeApplication::ReportCommand},
        {"rv", &TZentakConsoleModeApplication::ValidationReportCommand},
        {"v", &TZentakConsoleModeApplication::ValidateCommand},
    };
    FArguments = &arguments;
    for (FIndex = 0; FIndex < arguments.size(); ++FIndex) {
        const std::string& argument = arguments[FIndex];
        // Options are consumed by their command, so a bare word arriving here belongs to none,
        // such as the "x" in "-i x" or a second word after "-b".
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
                InfoCommand();
            break;
        }
        if (!found)
            InvalidCommand(argument);
    }
    FArguments = nullptr;
}

// No arguments at all means window mode. Only '-' counts here, even alone, so "/b" by itself still
// gives window mode, although Run would accept it as a switch.
bool IsWindowMode(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!argument.empty() && argument[0] == '-')
            return false;
    return true;
}

void RunConsoleMode(const std::vector<std::string>& arguments)
{
    // One application serves the whole command line; its Manager, with whatever the runs left in
    // it, ends with this call.
    TZentakConsoleModeApplication application;
    application.Run(arguments);
}
