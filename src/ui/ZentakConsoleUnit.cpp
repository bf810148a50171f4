#include "ui/ZentakConsoleUnit.h"

#include "framework/ZentakChallengeUnit.h"
#include "platform/Console.h"

namespace {

bool IsSwitch(const std::string& argument)
{
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/');
}

} // namespace

TZentakConsoleModeApplication::TZentakConsoleModeApplication() : OutputHandle(GetStdOutputHandle())
{
#ifdef ZENTAK_HAVE_MANAGER
    Manager = std::make_unique<TZentakChallengeManager>();
#endif
}

TZentakConsoleModeApplication::~TZentakConsoleModeApplication() = default;

void TZentakConsoleModeApplication::ConsoleWrite(const std::string& text)
{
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

void TZentakConsoleModeApplication::BenchmarkCommand(const std::string&) {}
void TZentakConsoleModeApplication::ValidateCommand(const std::string&) {}
void TZentakConsoleModeApplication::ReportCommand(const std::string&) {}
void TZentakConsoleModeApplication::ValidationReportCommand(const std::string&) {}

std::string TZentakConsoleModeApplication::NextArgument()
{
    if (FIndex + 1 < FArguments->size() && !IsSwitch((*FArguments)[FIndex + 1]))
        return (*FArguments)[++FIndex];
    return std::string();
}

void TZentakConsoleModeApplication::Run(const std::vector<std::string>& arguments)
{
    using TCommand = void (TZentakConsoleModeApplication::*)(const std::string&);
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

bool IsWindowMode(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!argument.empty() && argument[0] == '-')
            return false;
    return true;
}

void RunConsoleMode(const std::vector<std::string>& arguments)
{
    TZentakConsoleModeApplication application;
    application.Run(arguments);
}
