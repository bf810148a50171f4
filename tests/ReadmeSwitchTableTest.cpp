// The README's switch table is written by hand; it must name exactly the switches, with their
// options, that -h lists.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "console/ZentakConsoleUnit.h"
#include "support/CaptureOutput.h"

namespace {

// "-r [file name]" of every usage line that starts a switch ("  -r [file name]     benchmark
// report: ..."); the switch column ends at the first two blanks.
std::set<std::string> SwitchesOfHelp(const std::string& help)
{
    std::set<std::string> switches;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  -", 0) == 0)
            switches.insert(line.substr(2, line.find("  ", 2) - 2));
    return switches;
}

// The first cell of every row of the table under "## Switches", its code spans joined as -h
// joins the names of one switch: "| `-h`, `-help`, `--help` | ..." gives "-h, -help, --help".
std::set<std::string> SwitchesOfReadme(const std::string& readme)
{
    std::set<std::string> switches;
    std::istringstream lines(readme);
    std::string line;
    while (std::getline(lines, line) && line != "## Switches") {
    }
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("|", 0) != 0) {
            if (inTable)
                break;
            continue;
        }
        if (!inTable) {
            inTable = true;
            std::getline(lines, line);  // the |---|---| below the heading row
            continue;
        }
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        std::string joined;
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            const size_t close = cell.find('`', open + 1);
            if (close == std::string::npos)
                break;
            joined += (joined.empty() ? "" : ", ") + cell.substr(open + 1, close - open - 1);
            open = close + 1;
        }
        switches.insert(joined);
    }
    return switches;
}

TEST(ReadmeSwitchTableTest, ListsExactlyTheSwitchesOfHelp)
{
    TCapturedOutput output;
    TZentakConsoleModeApplication application(output.Handle(), -1);
    application.HelpCommand();
    const std::set<std::string> help = SwitchesOfHelp(output.Text());
    ASSERT_NE(help.count("-r [file name]"), 0u) << output.Text();

    std::ifstream file(ZENTAK_SOURCE_DIR "/README.md", std::ios::binary);
    ASSERT_TRUE(file) << ZENTAK_SOURCE_DIR "/README.md";
    std::stringstream readme;
    readme << file.rdbuf();
    EXPECT_EQ(SwitchesOfReadme(readme.str()), help);
}

}  // namespace
