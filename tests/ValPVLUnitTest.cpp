/*
 * Tests two forms, GEN and IA32, of three text conversions: to 32-bit integers, to 64-bit integers
 * and to Extended. Tables state the outcome of both forms side by side; after them, generated
 * texts run through two routines at a time, either form against form or form against reference.
 * When a pair disagrees, a predicate that looks only at the text decides whether the difference is
 * an expected one, and counters prove that the integer texts reach such differences. The power
 * function behind the GEN scaling has its own test, and the last test runs all six routines over
 * guarded texts.
 */
#include <gtest/gtest.h>

#include "candidates/ValPVLUnit.h"
#include "candidates/ValRTLUnit.h"
#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"
#include "platform/FormatGeneral.h"
#include "platform/PowersOfTen.h"
#include "support/CandidateTestSupport.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Position is 0 when the whole text converts. Otherwise it is the place of the failing character,
// counted from 1, and Result is the value gathered so far: "12 " gives 12 and 3. A text that ends
// too early fails at its terminator, so "$" gives 2.
template <typename T>
struct TOutcome {
    T Result;
    int32_t Position;
};

// The two forms have separate expectations because they part on some texts: for "21474836480" GEN
// returns 0 with position 0, while IA32 returns INT32_MIN with position 11.
template <typename T>
struct TPairCase {
    const char* Text;  // nullptr is the null text
    TOutcome<T> Generic;
    TOutcome<T> Fast;
};

template <typename T, typename TRoutine>
void ExpectOutcome(TRoutine routine, const char* text, const TOutcome<T>& expected, const char* routineName)
{
    ExpectConversion(routine, text, expected.Result, expected.Position, routineName);
}

// Inputs for the guarded test alone, without expected results, so one list can serve the integer
// and the float routines. Many of the texts break off where a routine might look one character
// further: after blanks, a sign, a prefix, a point, an 'e' or the sign of an exponent.
const std::vector<std::string> kProbeTexts = {
    "",
    " ",
    "   ",
    "-",
    "+",
    "$",
    "x",
    "X",
    "0",
    "00",
    "0x",
    "0X",
    "-$",
    "+x",
    "-0x",
    "7",
    "12",
    "-12",
    "1234567",
    "12345678",
    "123456789",
    "2147483647",
    "2147483648",
    "-2147483648",
    "21474836480",
    "9223372036854775807",
    "9223372036854775808",
    "92233720368547758080",
    "$F",
    "$FFFFFFFF",
    "$FFFFFFFFF",
    "x7fffffff",
    "0x8000000000000000",
    "$FFFFFFFFFFFFFFFFF",
    "12a",
    "1x",
    "\x80",
    "5\xFF",
    ".",
    "-.",
    "1.",
    ".5",
    "1.5",
    "1e",
    "1e+",
    "1e-",
    "e5",
    "1.5e-3",
    "2.5E3",
    "1.2.3",
    "1e5x",
    "  -0X7fFfFfFf",
    "\t1",
    "1 ",
};

// ---------------------------------------------------------------------------------------------
// ValLong

const TPairCase<int32_t> kLongCases[] = {
    // text, GEN (result, position), IA32 (result, position)
    {nullptr, {0, 1}, {0, 1}},
    {"$", {0, 2}, {0, 2}},
    {"x", {0, 2}, {0, 2}},
    {"-$", {0, 3}, {0, 3}},
    {"0x", {0, 3}, {0, 3}},
    {"2147483648", {INT32_MIN, 10}, {INT32_MIN, 10}},
    {"-2147483648", {INT32_MIN, 0}, {INT32_MIN, 0}},
    {"-2147483649", {2147483647, 11}, {2147483647, 11}},
    {"21474836480", {0, 0}, {INT32_MIN, 11}},
    {"-21474836485", {-5, 0}, {INT32_MIN, 12}},
    {"-1x", {-1, 3}, {-1, 3}},
    {"$FFFFFFFFF", {-1, 10}, {-1, 10}},
    {"-$FFFFFFFFF", {1, 11}, {1, 11}},
    {"$80000001", {-2147483647, 0}, {-2147483647, 0}},
    // Further texts of the same rules.
    {"", {0, 1}, {0, 1}},
    {"   ", {0, 4}, {0, 4}},
    {"-", {0, 2}, {0, 2}},
    {"+", {0, 2}, {0, 2}},
    {"0", {0, 0}, {0, 0}},
    {"-0", {0, 0}, {0, 0}},
    {"007", {7, 0}, {7, 0}},
    {"00x", {0, 3}, {0, 3}},
    {"x1", {1, 0}, {1, 0}},
    {"Xe", {14, 0}, {14, 0}},
    {"$fF", {255, 0}, {255, 0}},
    {"  +0x1F", {31, 0}, {31, 0}},
    {"-x10", {-16, 0}, {-16, 0}},
    {"0$", {0, 2}, {0, 2}},
    {"$0x", {0, 3}, {0, 3}},
    {"$1g", {1, 3}, {1, 3}},
    {"$FFFFFFFF", {-1, 0}, {-1, 0}},
    {"-$80000000", {INT32_MIN, 0}, {INT32_MIN, 0}},
    {"12 ", {12, 3}, {12, 3}},
    {"\t1", {0, 1}, {0, 1}},
    {"+-1", {0, 2}, {0, 2}},
    {"\x80"
     "1",
     {0, 1},
     {0, 1}},
    {"1\xB1", {1, 2}, {1, 2}},
    {"2147483647", {2147483647, 0}, {2147483647, 0}},
    {"-2147483647", {-2147483647, 0}, {-2147483647, 0}},
    {"2147483649", {-2147483647, 10}, {-2147483647, 10}},
    {"21474836481", {1, 0}, {INT32_MIN, 11}},
    {"3000000000", {300000000, 10}, {300000000, 10}},
    {"4294967295", {429496729, 10}, {429496729, 10}},
    {"214748364x", {214748364, 10}, {214748364, 10}},
    {"00000000002147483647", {2147483647, 0}, {2147483647, 0}},
};

// The wrapped rows follow from arithmetic modulo 2^32. "21474836480" is 2^31 * 10, a multiple of
// 2^32, so GEN ends at 0 and reports success; "-21474836485" leaves 5 and becomes -5. "3000000000"
// stops earlier in both forms: 300000000 is already above 214748364 when the tenth digit comes, so
// that value is returned with position 10.
TEST(ValPVLUnitTest, LongTable)
{
    for (const auto& c : kLongCases) {
        ExpectOutcome(ValLong_PVL_GEN_8_a, c.Text, c.Generic, "GEN");
        ExpectOutcome(ValLong_PVL_IA32_8_a, c.Text, c.Fast, "IA32");
    }
}

// The GEN form lets a value of 2^31 or 2^31 + 1 go on accumulating; the fast form stops at the
// next digit. That is the only place they may part.
bool DecimalPassesTopBitWithMoreDigits(const std::string& text)
{
    size_t i = SkipBlanksAndSign(text).Index;
    if (i < text.size() && text[i] == '$')
        return false;
    // One zero is stepped over so that a single test finds both "x" and "0x". For a decimal text
    // this changes nothing, because a leading zero adds nothing to the value.
    if (i < text.size() && text[i] == '0')
        ++i;
    // Setting bit 5 turns 'X' into 'x', and no other character becomes 'x' by it.
    if (i < text.size() && (text[i] | 32) == 'x')
        return false;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The loop condition has already found a digit at i, so this is true only if the number
        // goes on after 2^31 or 2^31 + 1. It has to stand before the limit test below, which both
        // values would also meet and which returns false.
        if ((value == 2147483648u || value == 2147483649u) && i < text.size())
            return true;
        // From 214748364 a further digit gives at most 2147483649, so the accumulation can land on
        // the two values above but never beyond them. With a larger value both forms stop at this
        // digit, and no difference is allowed.
        if (value > 214748364)
            return false;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return false;
}

// Random texts over the characters that steer the routines, with digit runs near the limits.
class TTextGenerator {
public:
    explicit TTextGenerator(uint32_t seed) : FRandom(seed) {}

    std::string Next()
    {
        std::string text;
        const int pieces = Pick(1, 5);
        for (int i = 0; i < pieces; ++i)
            text += Piece();
        return text;
    }

private:
    std::string Piece()
    {
        // Besides prefixes and numbers at the 32-bit and 64-bit limits, the list holds the
        // neighbours of the digit ranges in ASCII: '/' and ':' around the decimal digits, '@' and
        // 'G' around the upper-case hexadecimal letters, '`' and 'g' around the lower-case ones. A
        // range check that is off by one would take one of them as a digit. "\xB0" is '0' with its
        // top bit set.
        static const char* const kPieces[] = {
            " ",
            "  ",
            "-",
            "+",
            "$",
            "x",
            "X",
            "0x",
            "0X",
            "0",
            "00",
            ".",
            "e",
            "E",
            "e-",
            "e+",
            "\t",
            "\x80",
            "\xFF",
            "\xB0",
            "\x7F",
            "/",
            ":",
            "@",
            "G",
            "g",
            "`",
            "a",
            "f",
            "F",
            "A",
            "2147483647",
            "2147483648",
            "2147483649",
            "214748364",
            "4294967295",
            "4294967296",
            "9223372036854775807",
            "9223372036854775808",
            "9223372036854775809",
            "922337203685477580",
            "18446744073709551615",
            "18446744073709551616",
            "FFFFFFFF",
            "7FFFFFFF",
            "80000000",
            "0FFFFFFFFFFFFFFF",
            "FFFFFFFFFFFFFFFF",
            "8000000000000000",
            "7FFFFFFFFFFFFFFF",
            "1e4932",
            "4931",
            "4933",
            "5119",
            "5120",
            "128",
            "129",
        };
        // The four kinds of piece are equally likely. Decimal runs go up to 22 digits and
        // hexadecimal runs up to 18, so both can outgrow 64 bits, which hold at most 20 decimal or
        // 16 hexadecimal digits.
        switch (Pick(0, 3)) {
        case 0: {
            std::string digits;
            const int count = Pick(1, 22);
            for (int i = 0; i < count; ++i)
                digits += static_cast<char>('0' + Pick(0, 9));
            return digits;
        }
        case 1: {
            const char* const kHex = "0123456789ABCDEFabcdef";
            std::string digits;
            const int count = Pick(1, 18);
            for (int i = 0; i < count; ++i)
                digits += kHex[Pick(0, 21)];
            return digits;
        }
        case 2:
            // Zero is left out: the routines get c_str() and would stop at an embedded zero byte,
            // while the predicates go by the size of the string and would judge a longer text.
            return std::string(1, static_cast<char>(Pick(1, 255)));
        default:
            return kPieces[Pick(0, static_cast<int>(std::size(kPieces)) - 1)];
        }
    }

    // Both bounds are included, which is why indexes into the tables are drawn up to their size
    // less one.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }

    std::mt19937 FRandom;
};

// Every text of one to three bytes, then the generator's texts.
template <typename TVisit>
void ForEachDifferentialText(TVisit visit, int generated = 400000)
{
    ForEachShortText(visit);
    // Each call starts a new generator from the same seed, so the tests that pass here with the
    // same count meet the same texts, and a reported failure can be met again.
    TTextGenerator generator(20240601);
    for (int i = 0; i < generated; ++i)
        visit(generator.Next());
}

// The forms are held against each other, not against a reference. The predicate is asked only
// after a difference, so it permits one but does not demand it; a difference on any other text
// counts as a failure, and the first twenty are printed.
TEST(ValPVLUnitTest, LongFastFormAgreesWithGenericExceptPastTheTopBit)
{
    int parted = 0;
    int failures = 0;
    ForEachDifferentialText([&](const std::string& text) {
        int32_t genericCode = -99, fastCode = -99;
        const int32_t generic = ValLong_PVL_GEN_8_a(text.c_str(), genericCode);
        const int32_t fast = ValLong_PVL_IA32_8_a(text.c_str(), fastCode);
        if (generic == fast && genericCode == fastCode)
            return;
        if (DecimalPassesTopBitWithMoreDigits(text)) {
            ++parted;
            return;
        }
        if (++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": GEN " << generic << ", " << genericCode << "; IA32 " << fast << ", "
                          << fastCode;
    });
    EXPECT_GT(parted, 0);  // the generator does reach the one kind of difference
}

// ---------------------------------------------------------------------------------------------
// ValInt64

const TPairCase<int64_t> kInt64Cases[] = {
    {"x1", {1, 0}, {1, 0}},
    {"X", {0, 2}, {0, 2}},
    {"$", {0, 2}, {0, 2}},
    {"0x", {0, 3}, {0, 3}},
    {"9223372036854775808", {INT64_MIN, 19}, {INT64_MIN, 19}},
    {"92233720368547758080", {INT64_MIN, 19}, {INT64_MIN, 20}},
    {"-9223372036854775809", {INT64_MAX, 20}, {INT64_MAX, 20}},
    {"-1x", {-1, 3}, {-1, 3}},
    // Further texts: the reference's own table and the fast paths' switch points.
    {nullptr, {0, 1}, {0, 1}},
    {"", {0, 1}, {0, 1}},
    {"-", {0, 2}, {0, 2}},
    {"-$", {0, 3}, {0, 3}},
    {"0x1F", {31, 0}, {31, 0}},
    {"9223372036854775807", {INT64_MAX, 0}, {INT64_MAX, 0}},
    {"-9223372036854775808", {INT64_MIN, 0}, {INT64_MIN, 0}},
    {"9223372036854775810", {922337203685477581, 19}, {922337203685477581, 19}},
    {"9999999999999999999", {999999999999999999, 19}, {999999999999999999, 19}},
    {"-9999999999999999999", {-999999999999999999, 20}, {-999999999999999999, 20}},
    {"$8000000000000000", {INT64_MIN, 0}, {INT64_MIN, 0}},
    {"-$FFFFFFFFFFFFFFFF", {1, 0}, {1, 0}},
    {"$FFFFFFFFFFFFFFFFF", {-1, 18}, {-1, 18}},
    {"-92233720368547758080", {INT64_MIN, 21}, {INT64_MIN, 21}},
    {"-92233720368547758090", {INT64_MAX, 20}, {INT64_MAX, 21}},
    {"214748364", {214748364, 0}, {214748364, 0}},
    {"2147483647", {2147483647, 0}, {2147483647, 0}},
    {"2147483648", {2147483648, 0}, {2147483648, 0}},
    {"4294967296", {4294967296, 0}, {4294967296, 0}},
    {"-333329966667", {-333329966667, 0}, {-333329966667, 0}},
    {"$7FFFFFF", {0x7FFFFFF, 0}, {0x7FFFFFF, 0}},
    {"$7FFFFFF0F", {0x7FFFFFF0F, 0}, {0x7FFFFFF0F, 0}},
    {"X30819EE426B", {0x30819EE426B, 0}, {0x30819EE426B, 0}},
    {"0xFFFFFFFFFFCD232B", {-3333333, 0}, {-3333333, 0}},
    {"12 ", {12, 3}, {12, 3}},
    {"\xB1", {0, 1}, {0, 1}},
};

// Position tells the forms apart once the magnitude is out of range and digits remain. For
// "92233720368547758080" both return INT64_MIN, but GEN points back to digit 19, which made the
// number too large, and IA32 to digit 20. After a '-' the magnitude 2^63 is still valid, so for
// "-92233720368547758080" both forms fail at the further digit, at position 21.
TEST(ValPVLUnitTest, Int64Table)
{
    for (const auto& c : kInt64Cases) {
        ExpectOutcome(ValInt64_PVL_GEN_8_a, c.Text, c.Generic, "GEN");
        ExpectOutcome(ValInt64_PVL_IA32_8_a, c.Text, c.Fast, "IA32");
    }
}

// The fast form's one departure: a decimal magnitude of 2^63 (without '-') or 2^63 + 1 (either
// sign) followed by a further digit stops at that digit instead of pointing back.
bool ReachesInt64TopBitWithMoreDigits(const std::string& text)
{
    const TNumberStart start = SkipBlanksAndSign(text);
    const bool negative = start.Negative;
    size_t i = start.Index;
    if (i < text.size() && (text[i] == '$' || (text[i] | 32) == 'x'))
        return false;
    // Both characters are needed here: a '0' followed by anything else starts a decimal number and
    // must go through the accumulation below.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] | 32) == 'x')
        return false;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // 2^63 counts only without a '-', since -2^63 fits in int64_t; 2^63 + 1 is out of range
        // under either sign. So "-92233720368547758090" is true here, with 2^63 + 1 reached before
        // its last digit, and "-92233720368547758080" is not.
        if (value == (uint64_t{1} << 63) + 1 || (!negative && value == (uint64_t{1} << 63)))
            return true;
        // 922337203685477580 * 10 + 9 is 2^63 + 1, so no larger value is ever formed and the
        // unsigned accumulator cannot wrap.
        if (value > 922337203685477580u)
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return false;
}

// No predicate softens this comparison: value and position must match on every text visited.
// Positions 19 and 20 for the same value, as in the table above, would already be a failure.
TEST(ValPVLUnitTest, Int64GenericAgreesWithTheReferenceOnEveryText)
{
    int failures = 0;
    ForEachDifferentialText([&](const std::string& text) {
        int32_t referenceCode = -99, code = -99;
        const int64_t reference = ReferenceValInt64(text.c_str(), referenceCode);
        const int64_t result = ValInt64_PVL_GEN_8_a(text.c_str(), code);
        if ((reference != result || referenceCode != code) && ++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << reference << ", " << referenceCode << "; GEN "
                          << result << ", " << code;
    });
    int32_t code = -99;
    // The visited texts are strings and can never be a null pointer, so this input is checked on
    // its own against fixed values.
    EXPECT_EQ(ValInt64_PVL_GEN_8_a(nullptr, code), 0);
    EXPECT_EQ(code, 1);
}

TEST(ValPVLUnitTest, Int64FastFormAgreesWithTheReferenceExceptAfterTheTopBit)
{
    int parted = 0;
    int failures = 0;
    ForEachDifferentialText([&](const std::string& text) {
        int32_t referenceCode = -99, code = -99;
        const int64_t reference = ReferenceValInt64(text.c_str(), referenceCode);
        const int64_t result = ValInt64_PVL_IA32_8_a(text.c_str(), code);
        if (reference == result && referenceCode == code)
            return;
        // A permitted difference is still pinned down: "92233720368547758080" must give the
        // reference's value, with position 20 where the reference has 19. These two checks report
        // each miss and are not limited to twenty messages.
        if (ReachesInt64TopBitWithMoreDigits(text)) {
            // Same value; the position is that of the further digit, one after the reference's.
            EXPECT_EQ(result, reference) << ShowText(text);
            EXPECT_EQ(code, referenceCode + 1) << ShowText(text);
            ++parted;
            return;
        }
        if (++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << reference << ", " << referenceCode << "; IA32 "
                          << result << ", " << code;
    });
    EXPECT_GT(parted, 0);
}

// ---------------------------------------------------------------------------------------------
// ValExt

struct TExtOutcome {
    // If set, the routine must raise EOverflow, and the two fields below are not looked at.
    bool Overflows;
    Extended Result;
    int32_t Position;
};

struct TExtCase {
    const char* Text;
    TExtOutcome Generic;
    TExtOutcome Fast;
};

// Expected where an exponent of 5120 or more makes the IA32 form return an infinity and raise
// nothing, as for "1e5120".
constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();
constexpr TExtOutcome kOverflow = {true, 0.0L, 0};

// The rows show how the forms treat failures and large exponents. GEN scales even what fails, so
// "1.5x" gives 1.5; IA32 fails before scaling and returns the bare digits, 15. GEN overflows on a
// large exponent whatever the digits are, even in "0e5000", where IA32 gives 0. Digits may be
// missing before an exponent: "e5" converts to 0 with position 0. A text that ends inside its
// exponent fails at the terminator, so "1e" gives 1 and position 3.
const TExtCase kExtCases[] = {
    {nullptr, {false, 0.0L, 1}, {false, 0.0L, 1}},
    {".", {false, 0.0L, 1}, {false, 0.0L, 1}},
    {"-.", {false, -0.0L, 2}, {false, -0.0L, 2}},
    {"1.", {false, 1.0L, 0}, {false, 1.0L, 0}},
    {".5", {false, 0.5L, 0}, {false, 0.5L, 0}},
    {"e5", {false, 0.0L, 0}, {false, 0.0L, 0}},
    {"1e", {false, 1.0L, 3}, {false, 1.0L, 3}},
    {"-1x", {false, -1.0L, 3}, {false, -1.0L, 3}},
    {"1.5x", {false, 1.5L, 4}, {false, 15.0L, 4}},
    {"1e5x", {false, 100000.0L, 4}, {false, 1.0L, 4}},
    {"1.2.3", {false, 1.2L, 4}, {false, 12.0L, 4}},
    {"0e5000", kOverflow, {false, 0.0L, 0}},
    {"1e-5000", kOverflow, {false, 0.0L, 0}},
    {"1e5120", kOverflow, {false, kInfinity, 0}},
    // Further texts of the same rules.
    {"", {false, 0.0L, 1}, {false, 0.0L, 1}},
    {"   ", {false, 0.0L, 4}, {false, 0.0L, 4}},
    {"-", {false, -0.0L, 2}, {false, -0.0L, 2}},
    {" .", {false, 0.0L, 2}, {false, 0.0L, 2}},
    {"-0", {false, -0.0L, 0}, {false, -0.0L, 0}},
    {"+7", {false, 7.0L, 0}, {false, 7.0L, 0}},
    {"1e+", {false, 1.0L, 4}, {false, 1.0L, 4}},
    {"1e-", {false, 1.0L, 4}, {false, 1.0L, 4}},
    {"2.5E3", {false, 2500.0L, 0}, {false, 2500.0L, 0}},
    {"-2.5e-1", {false, -0.25L, 0}, {false, -0.25L, 0}},
    {"1e1x", {false, 10.0L, 4}, {false, 1.0L, 4}},
    {"5e", {false, 5.0L, 3}, {false, 5.0L, 3}},
    {"..", {false, 0.0L, 2}, {false, 0.0L, 2}},
    {".e5", {false, 0.0L, 0}, {false, 0.0L, 0}},
    {"1.e2", {false, 100.0L, 0}, {false, 100.0L, 0}},
    {"+-1", {false, 0.0L, 2}, {false, 0.0L, 2}},
    {"\x80", {false, 0.0L, 1}, {false, 0.0L, 1}},
    {"12 ", {false, 12.0L, 3}, {false, 12.0L, 3}},
    {"-123.25x", {false, -123.25L, 8}, {false, -12325.0L, 8}},
    {"1e4933", kOverflow, kOverflow},
    {"9e4932", kOverflow, kOverflow},
    {"-0e6000", kOverflow, {false, -kInfinity, 0}},
};

TEST(ValPVLUnitTest, ExtTable)
{
    // One check for both kinds of row. A row that overflows must raise EOverflow with the exact
    // message; reaching the statement after the call is the failure. The early return then skips
    // the comparison of value and position.
    auto expect = [](TValExtFunction routine, const char* text, const TExtOutcome& expected, const char* name) {
        int32_t code = -99;
        if (expected.Overflows) {
            try {
                routine(text, code);
                ADD_FAILURE() << name << " " << ShowText(text) << ": no exception";
            } catch (const EOverflow& e) {
                EXPECT_EQ(e.Message(), "Floating point overflow") << name << " " << ShowText(text);
            }
            return;
        }
        const Extended result = routine(text, code);
        EXPECT_TRUE(SameResult(result, expected.Result))
            << name << " " << ShowText(text) << ": " << FormatGeneral(result) << " expected "
            << FormatGeneral(expected.Result);
        EXPECT_EQ(code, expected.Position) << name << " " << ShowText(text);
    };
    for (const auto& c : kExtCases) {
        expect(ValExt_PVL_GEN_8_a, c.Text, c.Generic, "GEN");
        expect(ValExt_PVL_IA32_8_a, c.Text, c.Fast, "IA32");
    }
}

TEST(ValPVLUnitTest, ExtGenericScalesByTheFormedPowerAndCarriesTheWholeFractionCount)
{
    // 130 fraction digits and an exponent: the whole count of -131 meets the exponent.
    const std::string longFraction = "0." + std::string(130, '0') + "1e130";
    // The expected values are built from the same ExtMul and RaiseToIntegerPower steps, because
    // the rounding of each step is part of the result and a decimal literal could differ in its
    // last bit. In "3.14159265358979323846" the digits are taken as one whole number and the 20
    // after the point give the power -20. In the long fraction, 131 digits after the point and the
    // exponent 130 leave -1.
    const struct {
        std::string Text;
        Extended Expected;
    } cases[] = {
        {"1e300", ExtMul(1.0L, RaiseToIntegerPower(10.0L, 300))},
        {"1e-300", ExtMul(1.0L, RaiseToIntegerPower(10.0L, -300))},
        {"3.14159265358979323846", ExtMul(314159265358979323846.0L, RaiseToIntegerPower(10.0L, -20))},
        {longFraction, ExtMul(1.0L, RaiseToIntegerPower(10.0L, -1))},
        {"1e-4932", RaiseToIntegerPower(10.0L, -4932)},
        {"1e4932", RaiseToIntegerPower(10.0L, 4932)},
    };
    for (const auto& c : cases) {
        int32_t code = -99;
        EXPECT_TRUE(SameResult(ValExt_PVL_GEN_8_a(c.Text.c_str(), code), c.Expected)) << ShowText(c.Text);
        EXPECT_EQ(code, 0) << ShowText(c.Text);
    }
    // The digit step rounds three times: 18446744073709551610 + '5' rounds up to an even
    // significand before 48 is taken off, where the reference adds 5 exactly.
    int32_t code = -99;
    // In numbers: the character '5' is 53, and the sum 18446744073709551663 lies halfway between
    // two Extended values, which are 2 apart above 2^64. It goes to 18446744073709551664, and
    // taking off 48 leaves 18446744073709551616, which is 2^64.
    EXPECT_EQ(ValExt_PVL_GEN_8_a("18446744073709551615", code), 0x1p64L);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReferenceValExt("18446744073709551615", code), 0x1p64L - 1);
}

TEST(ValPVLUnitTest, ExtFastFormScalesLikeTheReference)
{
    const std::string longFraction = "0." + std::string(130, '0') + "1e130";
    // The power is the written exponent less the number of digits after the point:
    // "1.23456789012346E217" has 14 of them, so the whole number 123456789012346 is scaled by 203.
    // The text of thirty digits needs 97 bits; its expected value keeps the upper 64 as the
    // significand and the other 33 as the binary exponent.
    const struct {
        std::string Text;
        Extended Expected;
    } cases[] = {
        {longFraction, ScaleByPowerOfTen(1.0L, -1)},  // the whole fraction count meets the exponent
        {"1e4932", ScaleByPowerOfTen(1.0L, 4932)},
        {"1e-4940", ScaleByPowerOfTen(1.0L, -4940)},  // denormal, no failure
        {"123456789012345678901234567890", ScaleByPowerOfTen(0xC77487FB61B9F076p33L, 0)},
        {"-1.00100025", -ScaleByPowerOfTen(100100025.0L, -8)},
        {"1.23456789012346E217", ScaleByPowerOfTen(123456789012346.0L, 203)},
    };
    for (const auto& c : cases) {
        int32_t code = -99;
        const Extended result = ValExt_PVL_IA32_8_a(c.Text.c_str(), code);
        EXPECT_TRUE(SameResult(result, c.Expected)) << ShowText(c.Text) << ": " << FormatGeneral(result);
        EXPECT_EQ(code, 0) << ShowText(c.Text);
    }
    int32_t code = -99;
    // 1e-4940 lies below the smallest normal Extended, about 3.4e-4932, yet must not be flushed to
    // zero.
    EXPECT_EQ(std::fpclassify(ValExt_PVL_IA32_8_a("1e-4940", code)), FP_SUBNORMAL);
}

TEST(ValPVLUnitTest, ExtOverflowRaisesFloatingPointOverflow)
{
    const std::string manyDigits(5000, '9');
    const std::string manyDigitsThenJunk = manyDigits + "x";
    const std::string manyFractionDigits = "." + manyDigits;
    // The largest Extended is about 1.1897e4932, so "1.18e4932" still fits and "99e4931", which is
    // 9.9e4932, does not. The fraction of 5000 nines is less than 1 and overflows all the same,
    // because its digits are first gathered as one whole number and scaled only afterwards.
    const struct {
        std::string Text;
        bool GenericOverflows;
        bool FastOverflows;
    } cases[] = {
        {manyDigits, true, true},
        {manyDigitsThenJunk, true, true},  // the digit step overflows before the
                                           // failure is seen
        {manyFractionDigits, true, true},
        {"99e4931", true, true},
        {"-1e4933", true, true},
        {"1e5119", true, true},
        {"1e4933x", true, false},  // GEN scales also what fails; IA32 fails before
                                   // scaling
        {"1e-4933", true, false},
        {"1.18e4932", false, false},
    };
    for (const auto& c : cases) {
        // Each text runs through both forms, each with its own expectation. A call that returns
        // must not have been expected to overflow, and its value must be finite, so an infinity
        // returned without an exception does not pass.
        for (const auto& [routine, overflows, name] : {std::tuple{&ValExt_PVL_GEN_8_a, c.GenericOverflows, "GEN"},
                                                       std::tuple{&ValExt_PVL_IA32_8_a, c.FastOverflows, "IA32"}}) {
            int32_t code = -99;
            try {
                const Extended result = routine(c.Text.c_str(), code);
                EXPECT_FALSE(overflows) << name << " " << ShowText(c.Text) << ": no exception";
                EXPECT_TRUE(std::isfinite(result)) << name << " " << ShowText(c.Text);
            } catch (const EOverflow& e) {
                EXPECT_TRUE(overflows) << name << " " << ShowText(c.Text);
                EXPECT_EQ(e.Message(), "Floating point overflow");
            }
        }
    }
}

TEST(ValPVLUnitTest, RaiseToIntegerPowerFormsThePowerBySquaring)
{
    // A negative exponent is expected to give the reciprocal of the positive power, with the
    // division rounded once, hence the ExtDiv. 10^27 is exact because its odd factor 5^27 takes 63
    // bits; 5^28 no longer fits in the 64 bits of the significand.
    const struct {
        Extended Base;
        int32_t Exponent;
        Extended Expected;
    } cases[] = {
        {10.0L, 0, 1.0L},
        {0.0L, 0, 1.0L},
        {10.0L, 1, 10.0L},
        {10.0L, 3, 1000.0L},
        {10.0L, 27, PowersOfTenLow[27]},  // the largest power of ten that is exact
        {10.0L, 32, PowersOfTenMid[1]},  // (10^16)^2: one rounding of the exact value
        {10.0L, -1, ExtDiv(1.0L, 10.0L)},
        {10.0L, -27, ExtDiv(1.0L, PowersOfTenLow[27])},
        {2.0L, -16382, 0x1p-16382L},  // the smallest normal
        {-2.0L, 3, -8.0L},
        {-2.0L, -1, -0.5L},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameResult(RaiseToIntegerPower(c.Base, c.Exponent), c.Expected))
            << c.Exponent << ": " << FormatGeneral(RaiseToIntegerPower(c.Base, c.Exponent));

    EXPECT_GT(RaiseToIntegerPower(10.0L, 4932), 1e4931L);
    EXPECT_GT(RaiseToIntegerPower(10.0L, -4932), 0.0L);
    // Negative exponents overflow too, although 1e-4933 itself could still be held as a denormal.
    // INT32_MIN is in the list because its magnitude does not fit in int32_t.
    for (const int32_t exponent : {4933, -4933, 8192, 100000, -100000, INT32_MAX, INT32_MIN})
        EXPECT_THROW(RaiseToIntegerPower(10.0L, exponent), EOverflow) << exponent;
}

// Texts over the characters that steer a float conversion.
class TFloatTextGenerator {
public:
    explicit TFloatTextGenerator(uint32_t seed) : FRandom(seed) {}

    std::string Next()
    {
        // "\xE5" is 'e' with its top bit set and must not start an exponent. Several numbers are
        // there to land behind an 'e': those around 4932 and 5120, where the outcome changes, and
        // 4294967297, which would turn into 1 if an exponent were cut to 32 bits.
        static const char* const kPieces[] = {
            " ",
            "-",
            "+",
            ".",
            "e",
            "E",
            "e-",
            "e+",
            "x",
            "$",
            "\x80",
            "\xE5",
            "\t",
            "0",
            "00000",
            "4931",
            "4932",
            "4933",
            "4940",
            "4950",
            "5119",
            "5120",
            "5121",
            "128",
            "129",
            "130",
            "2147483647",
            "2147483648",
            "4294967296",
            "4294967297",
            "18446744073709551615",
            "9223372036854775807",
            "922337203685477580",
            "123456789012345678901234567890",
        };
        std::string text;
        const int pieces = Pick(1, 6);
        for (int i = 0; i < pieces; ++i) {
            if (Pick(0, 1) == 0) {
                // Up to 25 digits, more than a 64-bit significand holds exactly, so rounding
                // during the digit steps is covered as well.
                const int count = Pick(1, 25);
                for (int k = 0; k < count; ++k)
                    text += static_cast<char>('0' + Pick(0, 9));
            } else {
                text += kPieces[Pick(0, static_cast<int>(std::size(kPieces)) - 1)];
            }
        }
        return text;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }
    std::mt19937 FRandom;
};

// The text after blanks and one sign is a lone point: the fast form fails at it.
bool IsLonePoint(const std::string& text)
{
    // The rest of the text must be exactly ".": " -." qualifies, while ".." and ".5" do not. If
    // nothing is left after the sign, an empty rest is compared and the answer is false.
    return text.compare(SkipBlanksAndSign(text).Index, std::string::npos, ".") == 0;
}

bool StartsNegative(const std::string& text)
{
    // The sign is taken from the text because the reference's result no longer shows it after a
    // failure.
    return SkipBlanksAndSign(text).Negative;
}

// More than 128 fraction digits followed by an exponent: the reference keeps only the low 8 bits
// of the count there.
bool HasLongFractionAndExponent(const std::string& text)
{
    const size_t point = text.find('.');
    if (point == std::string::npos)
        return false;
    size_t end = point + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    // 128 is the last harmless count: the digits count as a negative power, and -128 is the lowest
    // number that eight signed bits hold, while -129 would come back as 127. Without an exponent
    // the function is false however long the fraction is.
    return end - point - 1 > 128 && end < text.size() && (text[end] | 32) == 'e';
}

struct TExtRun {
    bool Overflowed = false;
    Extended Result = 0.0L;
    int32_t Position = -99;
};

// Turns an overflow into a flag so that two runs can be compared field by field. When the routine
// throws, the assignment does not happen and Result stays 0. Exceptions of other types pass
// through and fail the test.
TExtRun RunExt(TValExtFunction routine, const std::string& text)
{
    TExtRun run;
    try {
        run.Result = routine(text.c_str(), run.Position);
    } catch (const EOverflow&) {
        run.Overflowed = true;
    }
    return run;
}

TEST(ValPVLUnitTest, ExtFastFormAgreesWithTheReferenceExceptWhereItDeparts)
{
    std::vector<std::string> texts;
    ForEachDifferentialText(
        [&](const std::string& text) {
            // Keeps every text of one or two bytes, but of the three-byte texts only those whose
            // first byte is a multiple of 16, among them the blank and '0'. The count of 0 below
            // switches off the integer generator, as float texts come from their own.
            if (text.size() <= 2 || static_cast<unsigned char>(text[0]) % 16 == 0)
                texts.push_back(text);
        },
        0);
    TFloatTextGenerator generator(7);
    for (int i = 0; i < 300000; ++i)
        texts.push_back(generator.Next());
    // Random pieces seldom build more than 128 fraction digits before an exponent, so one such
    // text is added by hand. The next one joins a sign, two long digit runs, an exponent and a
    // failing last character.
    texts.push_back("0." + std::string(140, '0') + "1e140");
    texts.push_back("-" + std::string(200, '7') + "." + std::string(200, '3') + "e-400x");

    int failures = 0;
    for (const std::string& text : texts) {
        const TExtRun reference = RunExt(ReferenceValExt, text);
        const TExtRun fast = RunExt(ValExt_PVL_IA32_8_a, text);
        bool agrees = reference.Overflowed == fast.Overflowed;
        // The order of the cases matters. A lone point comes first, since there the form is held
        // to fixed values: position equal to the text's length, because the point is its last
        // character, and a zero with the text's sign. Otherwise the positions must match before
        // values are compared, with the sign put back on the reference after a failure.
        if (agrees && !reference.Overflowed) {
            if (IsLonePoint(text)) {
                agrees = fast.Position == static_cast<int32_t>(text.size()) &&
                    SameResult(fast.Result, StartsNegative(text) ? -0.0L : 0.0L);
            } else if (fast.Position != reference.Position) {
                agrees = false;
            } else if (reference.Position != 0) {
                // A failure keeps the sign, the reference drops it.
                agrees = SameResult(fast.Result, StartsNegative(text) ? -reference.Result : reference.Result);
            } else if (!HasLongFractionAndExponent(text)) {
                // For a long fraction with an exponent only the position has been compared by now,
                // because the reference scales by a different power there.
                agrees = SameResult(fast.Result, reference.Result);
            }
        }
        if (!agrees && ++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << FormatGeneral(reference.Result) << ", "
                          << reference.Position << (reference.Overflowed ? " overflow" : "") << "; IA32 "
                          << FormatGeneral(fast.Result) << ", " << fast.Position
                          << (fast.Overflowed ? " overflow" : "");
    }
}

// Where no power is formed and the digits are exact, the GEN form must give the reference bits;
// elsewhere it may differ only by rounding, and its positions only at a lone point.
TEST(ValPVLUnitTest, ExtGenericStaysCloseToTheReference)
{
    TFloatTextGenerator generator(11);
    int failures = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string text = generator.Next();
        const TExtRun reference = RunExt(ReferenceValExt, text);
        const TExtRun generic = RunExt(ValExt_PVL_GEN_8_a, text);
        // Either form overflowing skips the text, so this test says nothing about when GEN raises
        // an exception.
        if (reference.Overflowed || generic.Overflowed)
            continue;  // the GEN form overflows for every |E| > 4932; its table covers that
        // Stays true when both fail at the same position: values are compared only for texts that
        // convert whole.
        bool agrees = true;
        if (IsLonePoint(text))
            agrees = generic.Position == static_cast<int32_t>(text.size());
        else if (generic.Position != reference.Position)
            agrees = false;
        else if (reference.Position == 0 && !HasLongFractionAndExponent(text)) {
            const Extended r = reference.Result, g = generic.Result;
            // The check for a finite r is needed because an infinite one would make the allowed
            // difference infinite as well and let any finite g pass. Near zero a relative bound is
            // too strict, as a denormal such as 1e-4950 has only a few significant bits, so an
            // absolute bound of 1e-4900 takes over.
            agrees = SameResult(r, g) || (std::isfinite(r) && std::fabs(g - r) <= std::fabs(r) * 1e-15L) ||
                (std::fabs(r) < 1e-4900L && std::fabs(g - r) < 1e-4900L);  // denormals lose bits
        }
        if (!agrees && ++failures <= 20)
            ADD_FAILURE() << ShowText(text) << ": reference " << FormatGeneral(reference.Result) << ", "
                          << reference.Position << "; GEN " << FormatGeneral(generic.Result) << ", "
                          << generic.Position;
    }
    // No step rounds for these texts, so the bits must be equal. 1844674407370955161 leaves room
    // in 64 bits for the character codes added during the digit steps, 10^27 is an exact power,
    // and "25e-0" has an exponent of zero.
    for (const char* text : {"0", "7", "-42", "1844674407370955161", "1e27", "25e-0"}) {
        int32_t referenceCode = -99, code = -99;
        EXPECT_TRUE(SameResult(ValExt_PVL_GEN_8_a(text, code), ReferenceValExt(text, referenceCode))) << text;
        EXPECT_EQ(code, referenceCode) << text;
    }
}

// ---------------------------------------------------------------------------------------------
// Memory

TEST(ValPVLUnitTest, RoutinesReadNothingOutsideTheText)
{
    // The float routines get the integer texts too, and the other way round, so each also meets
    // characters that end its number early.
    ExpectSameOutcomeGuarded(ValLong_PVL_GEN_8_a, kProbeTexts, "ValLong_PVL_GEN_8_a");
    ExpectSameOutcomeGuarded(ValLong_PVL_IA32_8_a, kProbeTexts, "ValLong_PVL_IA32_8_a");
    ExpectSameOutcomeGuarded(ValInt64_PVL_GEN_8_a, kProbeTexts, "ValInt64_PVL_GEN_8_a");
    ExpectSameOutcomeGuarded(ValInt64_PVL_IA32_8_a, kProbeTexts, "ValInt64_PVL_IA32_8_a");
    ExpectSameOutcomeGuarded(ValExt_PVL_GEN_8_a, kProbeTexts, "ValExt_PVL_GEN_8_a");
    ExpectSameOutcomeGuarded(ValExt_PVL_IA32_8_a, kProbeTexts, "ValExt_PVL_IA32_8_a");
}

}  // namespace
