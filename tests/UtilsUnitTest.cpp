/*
 * Checks two text helpers with tables of cases: one writes a string as quoted runs and #n byte
 * codes, the other orders two texts as numbers where both parse and otherwise as texts, ignoring
 * case.
 */
#include <gtest/gtest.h>

#include "framework/UtilsUnit.h"

TEST(UtilsUnitTest, QuoteLiteralRendersEveryByteVisibly)
{
    // The text is a std::string built with a length where it holds a zero byte, which would
    // otherwise end it. "\xE9" and "e" are separate literals because a hex escape would take the e
    // as another digit.
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"", "''"},
        {"ab", "'ab'"},
        {"a\r\nb", "'a'#13#10'b'"},
        {"\t", "#9"},
        {"it's", "'it''s'"},
        {"'", "''''"},
        {"\nx", "#10'x'"},
        {"\xE9"
         "e",
         "#233'e'"},
        {"\x01\x02", "#1#2"},
        {std::string("a\0b", 3), "'a'#0'b'"},
        {"\x7F", "'\x7F'"},
        {"\x80", "#128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteLiteral(c.text), c.expected) << c.expected;
}

TEST(UtilsUnitTest, CompareNumericOrTextPutsNumbersBeforeTextsUnderBothSeparators)
{
    TFormatSettings point;
    point.DecimalSeparator = '.';
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    const struct {
        const char* a;
        const char* b;
        const TFormatSettings& settings;
        int sign;
    } cases[] = {
        {"10", "9", point, 1},
        {"900", "1000", point, -1},
        {"2.5", "abc", point, -1},
        {"abc", "2.5", point, 1},
        {"abc", "ABD", point, -1},
        {"Abc", "abc", point, 0},
        {"ab", "abc", point, -1},
        {" 3 ", "3", point, 0},
        {"1e3", "999", point, 1},
        {"2,5", "2,4", comma, 1},
        {"2,5", "abc", comma, -1},
        // Another separator than the user's makes the text a text.
        {"2.5", "10", comma, 1},
        {"2,5", "30", point, 1},
        {"", "1", point, 1},
        {"-", "1", point, 1},
    };
    for (const auto& c : cases) {
        const int result = CompareNumericOrText(c.a, c.b, c.settings);
        // Reduces the result to -1, 0 or 1, as only its sign is fixed: a result of 7 gives 1 - 0 =
        // 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}
