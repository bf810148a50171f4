// The exact integer model on its own: it must allow every answer the validators' tables expect
// (walked through the validators' own families) and reject each changed answer with the right
// kind; hand-checked boundaries; and one wrong answer of every kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <ranges>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "candidates/ValRTLUnit.h"
#include "challenges/ValInt64Validators.h"
#include "challenges/ValIntegerModel.h"
#include "challenges/ValLongValidators.h"

using namespace std::string_view_literals;

namespace {

// A whole number as the tables write one: blanks, one sign, a prefix, digits of its base.
// Stated apart from the model, to tell out-of-range texts from malformed ones.
bool IsWholeNumberText(std::string_view text)
{
    static const std::regex kNumber(" *[+-]?([0-9]+|([$xX]|0[xX])[0-9A-Fa-f]+)");
    const std::string cut(text.substr(0, text.find('\0')));
    return std::regex_match(cut, kNumber);
}

// Stands in for a candidate in the validators' families: every row's expected answer is judged
// by the model instead of being compared with a routine's.
template <class TValueType>
class TModelChecker {
public:
    using TValue = TValueType;
    using TAllowanceFunction = TIntegerAllowance (*)(std::string_view);

    explicit TModelChecker(TAllowanceFunction allowance) : FAllowance(allowance) {}

    void CheckCall(std::string_view text, TValue expected, int32_t position) { Row(text, expected, position, true); }
    void CheckPosition(std::string_view text, int32_t position) { Row(text, 0, position, false); }
    void CheckCallCombined(std::string_view text, TValue expected) { Row(text, expected, 0, true); }
    void CheckCopiedText(const char* constant, int32_t position) { Row(constant, 0, position, false); }
    void Progress(int32_t, int32_t) {}
    auto Steps(int64_t count) const { return std::views::iota(int64_t{0}, count); }

    int64_t Rows() const { return FRows; }
    const std::vector<std::string>& Failures() const { return FFailures; }
    int64_t FailureCount() const { return FFailureCount; }

private:
    static TValue Plus1(TValue value)
    {
        using TUnsigned = std::make_unsigned_t<TValue>;
        return static_cast<TValue>(static_cast<TUnsigned>(value) + 1);
    }

    void Fail(std::string_view text, const std::string& what)
    {
        if (FFailures.size() < 10)
            FFailures.push_back("'" + std::string(text) + "': " + what);
        ++FFailureCount;
    }

    void ExpectKind(std::string_view text, const TIntegerAllowance& allowance, int32_t code, TValue value,
                    TFindingKind kind)
    {
        const TFindingKind got = IntegerFindingKind(allowance, code, value);
        if (got != kind)
            Fail(text,
                 "Value " + std::to_string(value) + " Code " + std::to_string(code) + " judged '" +
                     FindingKindName(got) + "', not '" + FindingKindName(kind) + "'");
    }

    // The kind a wrong code makes for a row whose expected position is given.
    TFindingKind WrongCodeKind(std::string_view text, int32_t rowPosition, int32_t code) const
    {
        if (rowPosition == 0)
            return TFindingKind::OverflowInRange;
        if (code == 0 && IsWholeNumberText(text))
            return TFindingKind::AcceptsOutOfRange;
        return TFindingKind::WrongErrorPosition;
    }

    void Row(std::string_view text, TValue expected, int32_t position, bool comparesValue)
    {
        ++FRows;
        const TIntegerAllowance allowance = FAllowance(text);
        if (comparesValue) {
            // The row's answer, and no other at its position.
            if (!allowance.Allows(position, expected))
                Fail(text,
                     "the table's Value " + std::to_string(expected) + " Code " + std::to_string(position) +
                         " is refused; the model allows " + DescribeAllowance(allowance));
            for (int32_t k = 0; k < allowance.Count; ++k)
                if (allowance.Answers[k].Code == position && allowance.Answers[k].Value != expected)
                    Fail(text, "the model also allows " + DescribeAllowance(allowance));
            ExpectKind(text, allowance, position, Plus1(expected), TFindingKind::ValueBeyondAllowance);
        } else if (!allowance.AllowsCode(position)) {
            Fail(text,
                 "the table's Code " + std::to_string(position) + " is refused; the model allows " +
                     DescribeAllowance(allowance));
        }
        // Where the value is not compared, the model's own value goes with the wrong codes, so
        // that only the code is wrong.
        const TValue value = comparesValue ? expected : static_cast<TValue>(allowance.Answers[0].Value);
        for (const int32_t code : {position - 1, position + 1})
            ExpectKind(text, allowance, code, value, WrongCodeKind(text, position, code));
        if (position > 1)
            ExpectKind(text, allowance, 0, value, WrongCodeKind(text, position, 0));
    }

    TAllowanceFunction FAllowance;
    int64_t FRows = 0;
    int64_t FFailureCount = 0;
    std::vector<std::string> FFailures;
};

using TValLongModelChecker = TModelChecker<int32_t>;
using TValInt64ModelChecker = TModelChecker<int64_t>;

template <class TChecker>
void ExpectNoFailures(const TChecker& check, int64_t minimumRows)
{
    EXPECT_GE(check.Rows(), minimumRows);
    EXPECT_EQ(check.FailureCount(), 0);
    for (const std::string& failure : check.Failures())
        ADD_FAILURE() << failure;
}

TEST(ValIntegerModelTables, ValLongTextTable)
{
    TValLongModelChecker check(&ValLongAllowance);
    CheckValLongTextTable(check);
    ExpectNoFailures(check, 400000);
}

TEST(ValIntegerModelTables, ValLongRanges)
{
    TValLongModelChecker check(&ValLongAllowance);
    CheckValLongRanges(check);
    ExpectNoFailures(check, 8 * 99999);
}

TEST(ValIntegerModelTables, ValLongSteppedValuesAndCopiedTexts)
{
    TValLongModelChecker check(&ValLongAllowance);
    CheckSteppedDecimal(check, ValLongTables::kSteppedRange);
    CheckSteppedHex(check, ValLongTables::kSteppedRange);
    CheckCopiedConstants(check);
    ExpectNoFailures(check, 3 * 429539);
}

// Validators 9 and 10 take every 32-bit value in decimal and every pattern in hexadecimal;
// the model is held to both ends in full and to an even sample between them.
TEST(ValIntegerModelTables, ValLongEveryValueSampled)
{
    TValLongModelChecker check(&ValLongAllowance);
    TIntegerText text;
    auto both = [&](int64_t v) {
        const auto value = static_cast<int32_t>(v);
        check.CheckCallCombined(text.Clear().AddDecimal(value).View(), value);
        check.CheckCall(text.Clear().Add("$").AddHex(static_cast<uint32_t>(value), 8).View(), value, 0);
    };
    for (int64_t v = -2147483648LL; v <= 2147483647LL; v += 4099)
        both(v);
    for (int64_t v = 0; v <= 20000; ++v) {
        both(v - 10000);
        both(2147483647LL - v);
        both(-2147483648LL + v);
    }
    ExpectNoFailures(check, 2 * 1000000);
}

TEST(ValIntegerModelTables, ValInt64TextTable)
{
    TValInt64ModelChecker check(&ValInt64Allowance);
    CheckValInt64TextTable(check, 40);
    ExpectNoFailures(check, 700000);
}

// The last family of validator 1: on every text of three bytes the contest expects the
// reference routine's answer.
TEST(ValIntegerModelTables, ValInt64EveryThreeByteText)
{
    int64_t failures = 0;
    char bytes[4] = {};
    for (int b1 = 0; b1 <= 255; ++b1)
        for (int b2 = 0; b2 <= 255; ++b2)
            for (int b3 = 0; b3 <= 255; ++b3) {
                bytes[0] = static_cast<char>(b1);
                bytes[1] = static_cast<char>(b2);
                bytes[2] = static_cast<char>(b3);
                int32_t code;
                const int64_t value = ReferenceValInt64(bytes, code);
                const TIntegerAllowance allowance = ValInt64Allowance(std::string_view(bytes, 3));
                if (!allowance.Allows(code, value) || allowance.Count != 1)
                    if (++failures <= 10)
                        ADD_FAILURE() << "bytes " << b1 << " " << b2 << " " << b3 << ": expected Value " << value
                                      << " Code " << code << ", the model allows " << DescribeAllowance(allowance);
            }
    EXPECT_EQ(failures, 0);
}

TEST(ValIntegerModelTables, ValInt64RangesAndCopiedTexts)
{
    TValInt64ModelChecker check(&ValInt64Allowance);
    CheckValInt64Ranges(check);
    CheckCopiedConstants(check);
    ExpectNoFailures(check, 10 * 99999);
}

TEST(ValIntegerModelTables, ValInt64SteppedDecimal)
{
    TValInt64ModelChecker check(&ValInt64Allowance);
    CheckSteppedDecimal(check, ValInt64Tables::kSteppedRange);
    ExpectNoFailures(check, 18446744);
}

TEST(ValIntegerModelTables, ValInt64SteppedHex)
{
    TValInt64ModelChecker check(&ValInt64Allowance);
    CheckSteppedHex(check, ValInt64Tables::kSteppedRange);
    ExpectNoFailures(check, 2 * 18446744);
}

TEST(ValIntegerModelTables, ValInt64DenseRuns)
{
    TValInt64ModelChecker check(&ValInt64Allowance);
    CheckValInt64DenseRuns(check);
    ExpectNoFailures(check, 16000000);
}

// Hand-checked: what the rules allow for texts at the boundaries, in the words of a finding.
struct TAllowanceCase {
    bool Int64;
    std::string_view Text;
    TIntegerTextClass Class;
    std::string_view Allowed;
};

constexpr TIntegerTextClass kIn = TIntegerTextClass::InRange;
constexpr TIntegerTextClass kOut = TIntegerTextClass::OutOfRange;
constexpr TIntegerTextClass kBad = TIntegerTextClass::Malformed;

constexpr TAllowanceCase kBoundaries[] = {
    // 2^31 and its neighbours, both signs, leading zeros, blanks, '+'.
    {false, "2147483647"sv, kIn, "Value 2147483647 Code 0"sv},
    {false, "+2147483647"sv, kIn, "Value 2147483647 Code 0"sv},
    {false, "  0002147483647"sv, kIn, "Value 2147483647 Code 0"sv},
    {false, "2147483648"sv, kOut, "Value -2147483648 Code 10"sv},
    {false, "00000000002147483648"sv, kOut, "Value -2147483648 Code 20"sv},
    {false, "-2147483648"sv, kIn, "Value -2147483648 Code 0"sv},
    {false, "-2147483649"sv, kOut, "Value 2147483647 Code 11"sv},
    {false, " -02147483649"sv, kOut, "Value 2147483647 Code 13"sv},
    // More after a digit that broke the range within 32 bits: that digit taken or not, or the
    // next character's position with the digit taken.
    {false, "214748364888"sv, kOut, "Value 214748364 or -2147483648 Code 10, or Value -2147483648 Code 11"sv},
    {false, "2147483648z"sv, kBad, "Value 214748364 or -2147483648 Code 10, or Value -2147483648 Code 11"sv},
    {false, "-21474836490"sv, kOut, "Value -214748364 or 2147483647 Code 11, or Value 2147483647 Code 12"sv},
    {false, "-21474836480"sv, kOut, "Value -2147483648 Code 12"sv},
    // Past the range but within 32 bits, past a tenth of the limit: open in ValLong.
    {false, "3000000000"sv, kOut, "Value 300000000 or -1294967296 Code 10"sv},
    {false, "30000000000"sv, kOut, "Value 300000000 or -1294967296 Code 10, or Value -1294967296 Code 11"sv},
    {false, "4294967295"sv, kOut, "Value 429496729 or -1 Code 10"sv},
    // Past 32 bits the digit is not taken.
    {false, "4294967296"sv, kOut, "Value 429496729 Code 10"sv},
    {false, "99999999999999999999999999999999999999"sv, kOut, "Value 999999999 Code 10"sv},
    // Hexadecimal: the bit pattern, any prefix after a sign, leading zeros, a ninth digit.
    {false, "$80000000"sv, kIn, "Value -2147483648 Code 0"sv},
    {false, "-$80000000"sv, kIn, "Value -2147483648 Code 0"sv},
    {false, "-0x7fffffff"sv, kIn, "Value -2147483647 Code 0"sv},
    {false, "+X1f"sv, kIn, "Value 31 Code 0"sv},
    {false, " -x1F"sv, kIn, "Value -31 Code 0"sv},
    {false, "0x00000000FFFFFFFF"sv, kIn, "Value -1 Code 0"sv},
    {false, "$100000000"sv, kOut, "Value 268435456 Code 10"sv},
    {false, "-$123456789z"sv, kBad, "Value -305419896 Code 11"sv},
    {false, "0X"sv, kBad, "Value 0 Code 3"sv},
    {false, "+0x"sv, kBad, "Value 0 Code 4"sv},
    {false, "$"sv, kBad, "Value 0 Code 2"sv},
    {false, "00x1"sv, kBad, "Value 0 Code 3"sv},
    {false, "0$1"sv, kBad, "Value 0 Code 2"sv},
    // Blanks, empty text, lone signs, other characters.
    {false, ""sv, kBad, "Value 0 Code 1"sv},
    {false, "   "sv, kBad, "Value 0 Code 4"sv},
    {false, "-"sv, kBad, "Value 0 Code 2"sv},
    {false, " +"sv, kBad, "Value 0 Code 3"sv},
    {false, "- 1"sv, kBad, "Value 0 Code 2"sv},
    {false, "-0"sv, kIn, "Value 0 Code 0"sv},
    {false, " 12 "sv, kBad, "Value 12 Code 4"sv},
    {false, "-12z"sv, kBad, "Value -12 Code 4"sv},
    {false, "\t1"sv, kBad, "Value 0 Code 1"sv},
    {false, "1\x80"sv, kBad, "Value 1 Code 2"sv},
    // 2^63 and its neighbours.
    {true, "9223372036854775807"sv, kIn, "Value 9223372036854775807 Code 0"sv},
    {true, "9223372036854775808"sv, kOut, "Value -9223372036854775808 Code 19"sv},
    {true, "-9223372036854775808"sv, kIn, "Value -9223372036854775808 Code 0"sv},
    {true, "-9223372036854775809"sv, kOut, "Value 9223372036854775807 Code 20"sv},
    {true, "+09223372036854775807"sv, kIn, "Value 9223372036854775807 Code 0"sv},
    {true, "92233720368547758080"sv, kOut,
     "Value 922337203685477580 or -9223372036854775808 Code 19, or Value -9223372036854775808 Code 20"sv},
    {true, "-92233720368547758090"sv, kOut,
     "Value -922337203685477580 or 9223372036854775807 Code 20, or Value 9223372036854775807 Code 21"sv},
    // A last digit past a tenth of the limit is not taken, as "9999999999999999999" shows.
    {true, "18446744073709551615"sv, kOut, "Value 1844674407370955161 Code 20"sv},
    {true, "10000000000000000000"sv, kOut, "Value 1000000000000000000 Code 20"sv},
    {true, "99999999999999999990"sv, kOut,
     "Value 999999999999999999 or -8446744073709551617 Code 19, or Value -8446744073709551617 Code 20"sv},
    {true, "2147483648"sv, kIn, "Value 2147483648 Code 0"sv},
    {true, "-2147483649"sv, kIn, "Value -2147483649 Code 0"sv},
    {true, "$8000000000000000"sv, kIn, "Value -9223372036854775808 Code 0"sv},
    {true, "-$8000000000000000"sv, kIn, "Value -9223372036854775808 Code 0"sv},
    {true, "0xffffffffffffffff"sv, kIn, "Value -1 Code 0"sv},
    {true, "-x0000000000000000001"sv, kIn, "Value -1 Code 0"sv},
    {true, "$10000000000000000"sv, kOut, "Value 1152921504606846976 Code 18"sv},
    {true, "$FFFFFFFF"sv, kIn, "Value 4294967295 Code 0"sv},
    {true, ""sv, kBad, "Value 0 Code 1"sv},
    {true, "  "sv, kBad, "Value 0 Code 3"sv},
    {true, "+"sv, kBad, "Value 0 Code 2"sv},
    {true, "-0x"sv, kBad, "Value 0 Code 4"sv},
    {true, "-9223372036854775808 "sv, kBad, "Value -9223372036854775808 Code 21"sv},
};

TEST(ValIntegerModel, BoundariesAllowWhatTheRulesAllow)
{
    for (const TAllowanceCase& c : kBoundaries) {
        SCOPED_TRACE(std::string(c.Int64 ? "ValInt64 '" : "ValLong '") + std::string(c.Text) + "'");
        const TIntegerAllowance allowance = c.Int64 ? ValInt64Allowance(c.Text) : ValLongAllowance(c.Text);
        EXPECT_EQ(allowance.Class, c.Class);
        EXPECT_EQ(DescribeAllowance(allowance), c.Allowed);
    }
}

// Every allowed answer of a boundary text is accepted through the challenge's judge.
TEST(ValIntegerModel, JudgesAcceptEveryAllowedAnswer)
{
    for (const TAllowanceCase& c : kBoundaries) {
        SCOPED_TRACE(std::string(c.Text));
        const TIntegerAllowance allowance = c.Int64 ? ValInt64Allowance(c.Text) : ValLongAllowance(c.Text);
        for (int32_t k = 0; k < allowance.Count; ++k) {
            const TIntegerAnswer& a = allowance.Answers[k];
            const TJudgment judgment = c.Int64 ? JudgeValInt64(c.Text, a.Value, a.Code)
                                               : JudgeValLong(c.Text, static_cast<int32_t>(a.Value), a.Code);
            EXPECT_TRUE(judgment.Accepted()) << FindingKindName(judgment.Kind);
            EXPECT_EQ(judgment.Expected, "");
        }
    }
}

// Wrong answers, each of one kind; where an answer is wrong in two ways, the first kind in the
// order of the enum.
struct TWrongAnswer {
    bool Int64;
    std::string_view Text;
    int64_t Value;
    int32_t Code;
    TFindingKind Kind;
    std::string_view Expected;
};

constexpr TWrongAnswer kWrongAnswers[] = {
    // Positions: a trailing blank accepted, the reference's terminator positions.
    {false, "12 "sv, 12, 0, TFindingKind::WrongErrorPosition, "Value 12 Code 3"sv},
    {false, "x"sv, 0, 3, TFindingKind::WrongErrorPosition, "Value 0 Code 2"sv},
    {false, "2147483648"sv, -2147483648LL, 11, TFindingKind::WrongErrorPosition, "Value -2147483648 Code 10"sv},
    {false, "214748364888"sv, -2147483648LL, 12, TFindingKind::WrongErrorPosition,
     "Value 214748364 or -2147483648 Code 10, or Value -2147483648 Code 11"sv},
    {true, "1 2"sv, 1, 3, TFindingKind::WrongErrorPosition, "Value 1 Code 2"sv},
    // Code 0 on a malformed text whose digits also leave the range: the position comes first.
    {false, "2147483648z"sv, -2147483648LL, 0, TFindingKind::WrongErrorPosition,
     "Value 214748364 or -2147483648 Code 10, or Value -2147483648 Code 11"sv},
    // Out-of-range numbers accepted.
    {false, "214748364888"sv, 88, 0, TFindingKind::AcceptsOutOfRange,
     "Value 214748364 or -2147483648 Code 10, or Value -2147483648 Code 11"sv},
    {false, "-$123456789"sv, 0, 0, TFindingKind::AcceptsOutOfRange, "Value -305419896 Code 11"sv},
    {true, "9223372036854775808"sv, INT64_MIN, 0, TFindingKind::AcceptsOutOfRange,
     "Value -9223372036854775808 Code 19"sv},
    // Errors on numbers in range, also with a wrong value besides.
    {false, "2147483647"sv, 214748364, 10, TFindingKind::OverflowInRange, "Value 2147483647 Code 0"sv},
    {false, "7"sv, 8, 5, TFindingKind::OverflowInRange, "Value 7 Code 0"sv},
    {true, "-9223372036854775808"sv, INT64_MIN, 20, TFindingKind::OverflowInRange,
     "Value -9223372036854775808 Code 0"sv},
    // Values: the reference's unsigned partial value, a value past the allowance on overflow.
    {false, "-1x"sv, 1, 3, TFindingKind::ValueBeyondAllowance, "Value -1 Code 3"sv},
    {false, "0x1F"sv, 1, 0, TFindingKind::ValueBeyondAllowance, "Value 31 Code 0"sv},
    {false, "9999999999999999"sv, 1410065407, 10, TFindingKind::ValueBeyondAllowance, "Value 999999999 Code 10"sv},
    {false, "2147483648"sv, 214748364, 10, TFindingKind::ValueBeyondAllowance, "Value -2147483648 Code 10"sv},
    {false, "214748364888"sv, 214748364, 11, TFindingKind::ValueBeyondAllowance,
     "Value 214748364 or -2147483648 Code 10, or Value -2147483648 Code 11"sv},
    {false, "30000000000"sv, 300000000, 11, TFindingKind::ValueBeyondAllowance,
     "Value 300000000 or -1294967296 Code 10, or Value -1294967296 Code 11"sv},
    {true, "9999999999999999999"sv, -8446744073709551617LL, 19, TFindingKind::ValueBeyondAllowance,
     "Value 999999999999999999 Code 19"sv},
    {true, "$FFFFFFFF"sv, -1, 0, TFindingKind::ValueBeyondAllowance, "Value 4294967295 Code 0"sv},
};

TEST(ValIntegerModel, RejectsEachKindOfWrongAnswer)
{
    for (const TWrongAnswer& w : kWrongAnswers) {
        SCOPED_TRACE(std::string(w.Text) + " Value " + std::to_string(w.Value) + " Code " + std::to_string(w.Code));
        const TJudgment judgment = w.Int64 ? JudgeValInt64(w.Text, w.Value, w.Code)
                                           : JudgeValLong(w.Text, static_cast<int32_t>(w.Value), w.Code);
        EXPECT_EQ(judgment.Kind, w.Kind) << FindingKindName(judgment.Kind);
        EXPECT_EQ(judgment.Expected, w.Expected);
    }
}

// The two widths are not confused: the same text is in range for one and not the other.
TEST(ValIntegerModel, WidthDecidesTheRange)
{
    EXPECT_EQ(JudgeValLong("4294967295", -1, 0).Kind, TFindingKind::AcceptsOutOfRange);
    EXPECT_TRUE(JudgeValInt64("4294967295", 4294967295LL, 0).Accepted());
    EXPECT_TRUE(JudgeValLong("$FFFFFFFF", -1, 0).Accepted());
    EXPECT_EQ(JudgeValInt64("$FFFFFFFF", -1, 0).Kind, TFindingKind::ValueBeyondAllowance);
}

}  // namespace

namespace {

// A group names a cause: the base, the sign, the length against the limit's and what follows;
// blanks before the number, a plus sign and the spelling of a prefix do not split a cause.
TEST(ValIntegerModelGroupTest, GroupsNameTheBaseTheSignTheLengthAndWhatFollows)
{
    const struct {
        const char* Text;
        int Width;
        const char* Group;
    } cases[] = {
        {"", 32, "decimal, positive, no digit, then nothing"},
        {"  +", 32, "decimal, positive, no digit, then nothing"},
        {"-", 32, "decimal, negative, no digit, then nothing"},
        {"$", 32, "hexadecimal, positive, no digit, then nothing"},
        {"12", 32, "decimal, positive, fewer digits than the limit, then nothing"},
        {" 12", 32, "decimal, positive, fewer digits than the limit, then nothing"},
        {"-0x7FFFFFFF", 32, "hexadecimal, negative, as many digits as the limit, then nothing"},
        {"X7FFFFFFF", 64, "hexadecimal, positive, fewer digits than the limit, then nothing"},
        {"$FFFFFFFF", 32, "hexadecimal, positive, as many digits as the limit, then nothing"},
        {"2147483648", 32, "decimal, positive, as many digits as the limit, then nothing"},
        {"00000000012", 32, "decimal, positive, fewer digits than the limit, then nothing"},
        {"21474836480", 32, "decimal, positive, more digits than the limit, then nothing"},
        {"21474836480", 64, "decimal, positive, fewer digits than the limit, then nothing"},
        {"12x", 32, "decimal, positive, fewer digits than the limit, then a bad character"},
        {"12  ", 32, "decimal, positive, fewer digits than the limit, then blanks"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntegerGroup(c.Text, c.Width), c.Group) << "'" << c.Text << "' of " << c.Width << " bits";
}

}  // namespace
