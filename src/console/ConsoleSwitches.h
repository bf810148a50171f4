// The console's switches, one entry each: the walk finds a switch's command in its entry, and
// -h prints its usage from the same entries, so the two cannot drift apart.
#pragma once

#include <string>
#include <vector>

class TZentakConsoleModeApplication;

struct TConsoleSwitch {
    using TOptionCommand = void (TZentakConsoleModeApplication::*)(const std::string&);
    using TPlainCommand = void (TZentakConsoleModeApplication::*)();
    using TOptionCheck = void (*)(const std::string&);

    // The names without the leading '-' or '/', compared exactly; -h shows them in this order.
    std::vector<std::string> Names;
    // How -h shows the option ("[file name]", "file"); empty for a switch that takes none.
    std::string Option;
    // What -h says of the switch, one text per line.
    std::vector<std::string> Help;
    // Exactly one is set: a command given the next argument when that is no switch (else the
    // empty text), or a command that leaves the next argument alone.
    TOptionCommand OptionCommand = nullptr;
    TPlainCommand PlainCommand = nullptr;
    // Run on the option of every occurrence before the first command runs, so that a mistake
    // costs no benchmark time; none for most switches.
    TOptionCheck CheckBeforeWalk = nullptr;
};

// Every switch, in the order -h lists them.
const std::vector<TConsoleSwitch>& ConsoleSwitches();
// The switch of that name (without its leading character), or nullptr.
const TConsoleSwitch* FindConsoleSwitch(const std::string& name);
// A switch begins with '-', or with '/' when a switch of that name exists: on this system an
// absolute file name also begins with '/', and "-r /tmp/x.csv" must name the file.
bool IsSwitch(const std::string& argument);
// The lines of -h, without their line ends.
std::vector<std::string> UsageLines();
