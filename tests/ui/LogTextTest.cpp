// What the window's log shows of a message: control bytes and bytes from 0x7F up as \xNN, the
// rest as it is, so that every message stays one readable line.
#include "ui/LogText.h"

#include <gtest/gtest.h>

#include <string>

#include "reports/ExtendedFindings.h"

namespace {

using namespace std::string_literals;

TEST(LogTextTest, WritesUnreadableBytesAsHexAndKeepsTheRest)
{
    const struct {
        std::string Message;
        std::string Shown;
    } cases[] = {
        {"", ""},
        {"Validation 3 failed :(", "Validation 3 failed :("},
        {"Val(' X') returned Code 2", "Val(' X') returned Code 2"},
        {"Val('\r1') returned Code 1", "Val('\\x0D1') returned Code 1"},
        {"a\nb\tc", "a\\x0Ab\\x09c"},
        {"\x01\x1F ~", "\\x01\\x1F ~"},
        {"NUL \0 inside"s, "NUL \\x00 inside"},
        {"\x7F", "\\x7F"},
        {"\x80\xA0\xE9\xFF", "\\x80\\xA0\\xE9\\xFF"},
        // A backslash is no unreadable byte: a line that already writes one as \x5C reads the
        // same, and so does a path of another system.
        {"C:\\Candidates\\x.dll", "C:\\Candidates\\x.dll"},
        {"Val('1\\x5C') returned Code 3", "Val('1\\x5C') returned Code 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayedLogText(c.Message), c.Shown) << testing::PrintToString(c.Message);
}

// A finding line is written readable already: the log shows it as the console prints it,
// without escaping its escapes a second time.
TEST(LogTextTest, ShowsAFindingLineAsTheConsolePrintsIt)
{
    TResultsFinding finding;
    finding.Kind = "wrong error position";
    finding.Text = "1\\\x01\xE9";
    finding.Value = "0";
    finding.Code = 1;
    finding.Expected = "Code 2";
    const std::string line = FormatFindingLine(finding);
    ASSERT_NE(line.find("1\\x5C\\x01\\xE9"), std::string::npos) << line;
    EXPECT_EQ(DisplayedLogText(line), line);
}

}  // namespace
