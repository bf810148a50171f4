/*
 * Keeps the console's switches in one constant table and answers three questions from it: which
 * entry a name belongs to, whether an argument counts as a switch, and what the usage text says.
 * Two small builders fill the entries, so each carries either a command that receives an option or
 * one that does not. The table is built on first use and then shared by lookup and help. Nothing
 * here runs a command; callers get the entry and call the member function pointer in it on their
 * application object.
 */
#include "console/ConsoleSwitches.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "console/ChartFiles.h"
#include "console/ZentakConsoleUnit.h"

namespace {

using TApplication = TZentakConsoleModeApplication;

// The two shapes of an entry: whether a switch takes an option follows from its command, so
// -h cannot show an option the walk would not fetch.
TConsoleSwitch TakingOption(std::vector<std::string> names, std::string option, TConsoleSwitch::TOptionCommand command,
                            std::vector<std::string> help, TConsoleSwitch::TOptionCheck check = nullptr)
{
    // PlainCommand keeps its null default, which is how a caller tells the two kinds of entry
    // apart. Option is display text only: "page [files]" still hands the command a single
    // argument, and ResultsPageCommand fetches the further files itself.
    TConsoleSwitch entry;
    entry.Names = std::move(names);
    entry.Option = std::move(option);
    entry.Help = std::move(help);
    entry.OptionCommand = command;
    entry.CheckBeforeWalk = check;
    return entry;
}

// Leaves Option empty, so Shown prints the names alone, and leaves OptionCommand null. A command
// with the wrong parameter list does not compile here, because the two pointer types differ.
TConsoleSwitch TakingNone(std::vector<std::string> names, TConsoleSwitch::TPlainCommand command,
                          std::vector<std::string> help)
{
    TConsoleSwitch entry;
    entry.Names = std::move(names);
    entry.Help = std::move(help);
    entry.PlainCommand = command;
    return entry;
}

// The switch as -h shows it: "-h, -help, --help", "-r [file name]".
std::string Shown(const TConsoleSwitch& entry)
{
    std::string text;
    // The text is still empty only at the first name, so only later names get the comma. The names
    // h, help and -help become "-h, -help, --help": the third brings its own second dash.
    for (const std::string& name : entry.Names)
        text += (text.empty() ? "-" : ", -") + name;
    if (!entry.Option.empty())
        text += " " + entry.Option;
    return text;
}

// What -h says after the switches.
const char* const kClosingLines[] = {
    "Switches may also begin with '/'. Commands run in the order given; a report shows what the",
    "commands before it ran. Without switches DizEZ opens its window.",
    "Exit code: 0 when every command ran, 1 when one failed (its error is on standard error),",
    "2 when an argument was not a valid command (the others still run).",
};

}  // namespace

const std::vector<TConsoleSwitch>& ConsoleSwitches()
{
    // Built once, on the first call, and constant afterwards, so references and entry pointers
    // handed out stay valid while the program runs. A name must appear in one entry only, since
    // lookup stops at the first match. Each help string becomes one output line, so long
    // descriptions are broken by hand.
    static const std::vector<TConsoleSwitch> switches = {
        TakingNone({"i"}, &TApplication::InfoCommand,
                   {"list the challenges (with their class names) and their functions"}),
        TakingOption({"v"}, "[class name]", &TApplication::ValidateCommand,
                     {"validate every function of every challenge, or of the named challenge"}),
        TakingOption({"vx"}, "[class name]", &TApplication::ExtendedValidateCommand,
                     {"extended validation: every function (of the named challenge) against",
                      "an exact model on generated texts; findings smallest first"}),
        TakingOption({"n"}, "COUNT", &TApplication::TextCountCommand,
                     {"generated texts per function for the later -vx (default 2000000)"}, &CheckTextCountOption),
        TakingOption({"seed"}, "N", &TApplication::SeedCommand,
                     {"the generator's seed (0 to 2^64-1) for the later -vx (default 20261224)"}, &CheckSeedOption),
        TakingOption({"b"}, "[class name]", &TApplication::BenchmarkCommand,
                     {"benchmark likewise; repeat -b to measure the spread of runs"}),
        TakingOption({"r"}, "[file name]", &TApplication::ReportCommand,
                     {"benchmark report: plain text to standard output, or separated values",
                      "(list separator, quoted cells) into the file"}),
        TakingOption({"rv"}, "[file name]", &TApplication::ValidationReportCommand,
                     {"validation report: plain text to standard output or into the file"}),
        TakingOption({"rk"}, "[file name]", &TApplication::RankingReportCommand,
                     {"ranking report: per challenge each function's rank (ties as \"=2\"), mean",
                      "total with its interval, ratio to the reference routine; like -r"}),
        TakingOption({"p"}, "file", &TApplication::ChartCommand,
                     {"charts of the benchmark results as a .png or .svg image (by the",
                      "extension), every challenge with results stacked; needs no display"},
                     &CheckChartFile),
        TakingOption({"rj"}, "[file name]", &TApplication::JsonReportCommand,
                     {"results as JSON (docs/results-schema.json): machine, validation",
                      "outcomes and messages, every run; to standard output or into the file"}),
        TakingOption({"c"}, "old new", &TApplication::CompareCommand,
                     {"compare two -rj files: mean totals, ratio, spreads and a verdict per",
                      "function (Mann-Whitney U test from 4 runs a side, else the spreads)"}),
        TakingOption({"rh"}, "page [files]", &TApplication::ResultsPageCommand,
                     {"one self-contained HTML page: per challenge a ranking over machines, the",
                      "mean totals per machine, the charts and the machines; from the -rj",
                      "files given (one machine each), else from this invocation"}),
        TakingOption({"l"}, "file", &TApplication::LoadCommand,
                     {"load the candidates of a shared library (include/zentak/candidate.h);",
                      "loading runs the library's code: load only libraries you trust"}),
        TakingOption({"j"}, "N", &TApplication::JobsCommand,
                     {"run the later -v, -vx and -b in N worker processes side by side",
                      "(default: one per processor); a candidate that crashes, aborts, exits or",
                      "hangs costs its verdict there, never the run"}),
        TakingOption({"t"}, "SECONDS", &TApplication::TimeLimitCommand,
                     {"time limit of one unit of work in a worker (default 300)"}),
        TakingOption({"m"}, "MB", &TApplication::MemoryLimitCommand,
                     {"memory limit of each worker in MiB (default: the smaller of 2048 and",
                      "half the physical memory divided by the number of workers); a",
                      "candidate that reaches it fails there alone"},
                     &CheckMemoryLimitOption),
        TakingNone({"h", "help", "-help"}, &TApplication::HelpCommand, {"this text"}),
    };
    return switches;
}

// Expects exactly one leading character removed: "--help" arrives as "-help", which is why the
// table holds that name. The result points into the shared table, so the caller must not delete
// it. An empty name matches nothing.
const TConsoleSwitch* FindConsoleSwitch(const std::string& name)
{
    for (const TConsoleSwitch& entry : ConsoleSwitches())
        if (std::find(entry.Names.begin(), entry.Names.end(), name) != entry.Names.end())
            return &entry;
    return nullptr;
}

bool IsSwitch(const std::string& argument)
{
    // An empty argument or a lone "-" or "/" is an ordinary argument; the test also guarantees a
    // character to look at below.
    if (argument.size() <= 1)
        return false;
    // Anything longer that begins with '-' counts, even an unknown name, so "-5" can never be
    // taken as an option's value. With '/', the table decides: "/r" is a switch, while
    // "/tmp/x.csv" looks up "tmp/x.csv", finds nothing and stays a file name.
    return argument[0] == '-' || (argument[0] == '/' && FindConsoleSwitch(argument.substr(1)) != nullptr);
}

std::vector<std::string> UsageLines()
{
    std::vector<std::string> lines = {"Usage: DizEZ [switch [option]] ..."};
    // The descriptions start in one column, two blanks after the widest switch.
    size_t width = 0;
    // The width has to be known before the first line is written, hence two passes over the table.
    // The widest entry is "-h, -help, --help" with 17 characters, so the column is padded to 19
    // and descriptions begin after 21, counting the two leading blanks.
    for (const TConsoleSwitch& entry : ConsoleSwitches())
        width = std::max(width, Shown(entry).size());
    for (const TConsoleSwitch& entry : ConsoleSwitches()) {
        std::string column = Shown(entry);
        // An entry without help strings would print no line at all, not even its names.
        for (const std::string& help : entry.Help) {
            // Only ever pads, never cuts, because width is the maximum over the same texts.
            column.resize(width + 2, ' ');
            lines.push_back("  " + column + help);
            // Emptied after the first line, so the next resize yields blanks only and continuation
            // lines align under the description without repeating the switch.
            column.clear();
        }
    }
    lines.insert(lines.end(), std::begin(kClosingLines), std::end(kClosingLines));
    return lines;
}
