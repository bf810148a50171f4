#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/ExtendedFindings.h"

namespace {

TResultsFinding Finding(std::string text, std::string value, int32_t code, bool nullText = false)
{
    TResultsFinding finding;
    finding.NullText = nullText;
    finding.Kind = "wrong error position";
    finding.Text = std::move(text);
    finding.Value = std::move(value);
    finding.Code = code;
    finding.Expected = "Code 4936";
    return finding;
}

TEST(ExtendedFindingsTest, LinesShowTheAnswerAndLeaveOutTheMiddleOfLongDigitRuns)
{
    const std::string digits61 = std::string(20, '1') + std::string(21, '5') + std::string(20, '9');
    const std::string digits60 = digits61.substr(1);
    struct TCase {
        TResultsFinding Finding;
        std::string Line;
    };
    const std::vector<TCase> cases = {
        {Finding("214748364888", "88", 0), "Val('214748364888') returned Value 88 Code 0; expected Code 4936"},
        {Finding("E4933x", "raised EOverflow", 0), "Val('E4933x') raised EOverflow; expected Code 4936"},
        {Finding("21474836480\x01", "0", 12), "Val('21474836480\\x01') returned Value 0 Code 12; expected Code 4936"},
        {Finding("-1\r\x7F\xE9\\", "1", 3),
         "Val('-1\\x0D\\x7F\\xE9\\x5C') returned Value 1 Code 3; expected Code 4936"},
        {Finding("", "0", 0, true), "Val(nil) returned Value 0 Code 0; expected Code 4936"},
        {Finding("", "1", 1), "Val('') returned Value 1 Code 1; expected Code 4936"},
        {Finding("+", "read outside the text (after its terminator)", 0),
         "Val('+') read outside the text (after its terminator); expected Code 4936"},
        {Finding("t7", "ended its worker: abort (signal 6, Aborted)", 0),
         "Val('t7') ended its worker: abort (signal 6, Aborted); expected Code 4936"},
        {Finding("0." + digits60 + "h", "0", 62),
         "Val('0." + digits60 + "h') returned Value 0 Code 62; expected Code 4936"},
        {Finding("-0." + digits61 + "e-" + digits61, "raised EOverflow", 0),
         "Val('-0.11111111111111111111...(61 digits)...99999999999999999999e-11111111111111111111...(61 digits)..."
         "99999999999999999999') raised EOverflow; expected Code 4936"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatFindingLine(c.Finding), c.Line);
}

}  // namespace
