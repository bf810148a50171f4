/*
 * Checks the text that extended validation findings are reported in: the line for one finding and
 * the summary for a whole function. Each test builds findings by hand, passes them to
 * FormatFindingLine, or to SummarizeFindings and FormatFindingsSummary, and compares the result
 * with literal strings. No routine is run, so a change of wording, escaping or counting shows up
 * here alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reports/ExtendedFindings.h"

namespace {

// Fills in a finding with a fixed Kind and Expected, which tests overwrite where they matter.
// nullText is separate from text because a null and an empty text print differently, as Val(nil)
// and Val('').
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
    // The runs sit on either side of the limit: 60 digits are printed whole, while 61 become the
    // first 20, "...(61 digits)..." and the last 20. Distinct digits at start, middle and end show
    // which part was dropped.
    const std::string digits61 = std::string(20, '1') + std::string(21, '5') + std::string(20, '9');
    const std::string digits60 = digits61.substr(1);
    struct TCase {
        // Inside the struct this member hides the helper of the same name; the initializers below
        // are outside it and still call the helper.
        TResultsFinding Finding;
        std::string Line;
    };
    // A Value that is a number is printed as "returned Value ... Code ..."; one that is a phrase,
    // such as "raised EOverflow", follows the text directly and the code is left out. Control
    // bytes, bytes from 0x7F up and the backslash appear as \x and two uppercase hex digits.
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

// The distance in units closes the line, in words, with its sign as larger or smaller.
TEST(ExtendedFindingsTest, TheDistanceInUnitsIsSaidInWords)
{
    TResultsFinding finding = Finding("-1e43", "-1.00000000000000000003E+043", 0);
    finding.Kind = kInexactNegativeKind;
    finding.Expected = "Value -9.99999999999999999974E+042 Code 0";
    const std::string start = "Val('-1e43') returned Value -1.00000000000000000003E+043 Code 0; expected Value "
                              "-9.99999999999999999974E+042 Code 0";
    const struct {
        // Without a distance the line ends after the expected result.
        std::optional<int64_t> Ulps;
        std::string End;
    } cases[] = {
        {std::nullopt, ""},
        {1, " (1 unit larger in magnitude than the expected value)"},
        {-1, " (1 unit smaller in magnitude than the expected value)"},
        {230584, " (230584 units larger in magnitude than the expected value)"},
        {INT64_MIN, " (9223372036854775808 units smaller in magnitude than the expected value)"},
    };
    // INT64_MIN is the edge case: its magnitude, 9223372036854775808, does not fit in int64_t, so
    // plain negation would overflow.
    for (const auto& c : cases) {
        finding.Ulps = c.Ulps;
        EXPECT_EQ(FormatFindingLine(finding), start + c.End);
    }
}

// Inexact negative values are the last kind and counted apart: the summary's findings and kinds
// leave them out and name them after the texts.
TEST(ExtendedFindingsTest, InexactNegativeValuesAreCountedApart)
{
    TResultsFinding inexact = Finding("-0.5", "-5.0000000000000000001E-001", 0);
    inexact.Kind = kInexactNegativeKind;
    TResultsFinding wrong = Finding("1x", "1", 3);
    // An inexact finding without a text still counts, so the first case gives 2 inexact values;
    // the repeated wrong finding likewise counts twice, in 1 kind.
    TResultsFinding kindAlone = inexact;
    kindAlone.Text.clear();
    const struct {
        std::vector<TResultsFinding> Findings;
        std::string Summary;
    } cases[] = {
        {{inexact, wrong, kindAlone, wrong},
         "F: 2 findings in 1 kind over 2000000 texts and 2 inexact negative values"},
        {{inexact}, "F: 0 findings in 0 kinds over 2000000 texts and 1 inexact negative value"},
        {{wrong}, "F: 1 finding in 1 kind over 2000000 texts"},
        {{}, "F: 0 findings in 0 kinds over 2000000 texts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFindingsSummary("F", SummarizeFindings(c.Findings, 2000000, 1)), c.Summary);
    // Last among the kinds, printed after every other one.
    const TResultsExtendedValidation both = SummarizeFindings({inexact, wrong}, 10, 1);
    // The inexact finding was passed in first, so the order checked here comes from the kinds and
    // not from the input. The size assertions stop the test before an index could run past the
    // end.
    ASSERT_EQ(both.Counts.size(), 2u);
    EXPECT_EQ(both.Counts[0].first, "wrong error position");
    EXPECT_EQ(both.Counts[1].first, kInexactNegativeKind);
    ASSERT_EQ(both.Findings.size(), 2u);
    EXPECT_EQ(both.Findings[1].Text, "-0.5");
}

}  // namespace
