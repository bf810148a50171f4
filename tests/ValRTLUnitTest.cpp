/*
 * Feeds texts to three conversions, to 32-bit, 64-bit and extended numbers, and compares both the
 * value returned and the code written through the second argument. The tables are shared by two
 * tests, one plain and one using the guarded helper, so a new row is checked in both. The later
 * tests work out rounding, denormals and overflow one by one, and they use the power-of-ten
 * scaling as their yardstick. That scaling is in turn checked against the factor tables.
 */
#include <gtest/gtest.h>

#include "candidates/ValRTLUnit.h"
#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"
#include "platform/FormatGeneral.h"
#include "platform/PowersOfTen.h"
#include "support/CandidateTestSupport.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A row is text, result and code. Code 0 means success, otherwise it is a one-based position, and
// the result is compared on failure too. "-12a" gives 12, not -12, with code 4, so a failure drops
// the sign. "3000000000" stops at its tenth digit and keeps 300000000, while "2147483648" takes
// all ten digits and reports 11, the terminator.
const TConversion<int32_t> kLongCases[] = {
    {nullptr, 0, 1},
    {"", 0, 1},
    {"   ", 0, 4},
    {"-", 0, 2},
    {"0", 0, 0},
    {"-0", 0, 0},
    {"007", 7, 0},
    {"00x", 0, 3},
    {"x1", 1, 0},
    {"xe", 14, 0},
    {"12 ", 12, 3},
    {"\t1", 0, 1},
    {"2147483647", 2147483647, 0},
    {"2147483648", INT32_MIN, 11},
    {"2147483649", -2147483647, 11},
    {"-2147483648", INT32_MIN, 0},
    {"-2147483649", 2147483647, 12},
    {"3000000000", 300000000, 10},
    {"$FFFFFFFF", -1, 0},
    {"$FFFFFFFFF", -1, 10},
    {"-$80000000", INT32_MIN, 0},
    {"$", 0, 3},
    {"-$", 0, 4},
    {"$1g", 1, 3},
    // The failure results and positions the steps describe beyond the table.
    {"-12a", 12, 4},
    {"-$FFFFFFFFF", -1, 11},
    {"-$FFFFFFFF", 1, 0},
    {"$80000000", INT32_MIN, 0},
    {"x", 0, 3},
    {"0x", 0, 4},
    {"0X", 0, 4},
    {"+$", 0, 4},
    {" 0x", 0, 5},
    {"  +0x7fffFFFF", 2147483647, 0},
    {"0x0000000012345678", 0x12345678, 0},  // leading zeros are not significant digits
    {"+-1", 0, 2},
    {"1-", 1, 2},
    {"-9999999999999999", 999999999, 11},
};

// The rules differ from the 32-bit table. An empty prefix reports the terminator itself ("$" gives
// 2, not 3), and a failure keeps its sign: "-1x" gives -1. "9223372036854775808" reports 19, its
// last digit, rather than the place after it.
const TConversion<int64_t> kInt64Cases[] = {
    {nullptr, 0, 1},
    {"", 0, 1},
    {"-", 0, 2},
    {"$", 0, 2},
    {"x", 0, 2},
    {"-$", 0, 3},
    {"0x", 0, 3},
    {"0x1F", 31, 0},
    {"-1x", -1, 3},
    {"9223372036854775807", INT64_MAX, 0},
    {"9223372036854775808", INT64_MIN, 19},
    {"-9223372036854775808", INT64_MIN, 0},
    {"-9223372036854775809", INT64_MAX, 20},
    {"9223372036854775810", 922337203685477581, 19},
    {"9999999999999999999", 999999999999999999, 19},
    {"-9999999999999999999", -999999999999999999, 20},
    {"92233720368547758080", INT64_MIN, 19},
    {"$8000000000000000", INT64_MIN, 0},
    {"-$FFFFFFFFFFFFFFFF", 1, 0},
    {"$FFFFFFFFFFFFFFFFF", -1, 18},
    // Beyond the table.
    {"   ", 0, 4},
    {"0", 0, 0},
    {"-0", 0, 0},
    {"007", 7, 0},
    {"12 ", 12, 3},
    {"\t1", 0, 1},
    {" -0X7fffffffffffffff", -INT64_MAX, 0},
    {"$1g", 1, 3},
};

// On failure the result is the bare digits, without sign, point or exponent: "1.5x" gives 15 and
// "1e1x" gives 1. An exponent of 5120 or more gives infinity even for a zero mantissa, so "0e5120"
// is not zero.
const TConversion<Extended> kExtCases[] = {
    {nullptr, 0.0L, 1},
    {"", 0.0L, 1},
    {"-", 0.0L, 2},
    {".", 0.0L, 0},
    {"1.", 1.0L, 0},
    {".5", 0.5L, 0},
    {"-0", -0.0L, 0},
    {"e5", 0.0L, 0},
    {"1e", 1.0L, 3},
    {"1e+", 1.0L, 4},
    {"2.5E3", 2500.0L, 0},
    {"1.2.3", 12.0L, 4},
    {"1e1x", 1.0L, 4},
    {"123456789012345678901234567890", 0xC77487FB61B9F076p33L, 0},
    {"0e6000", std::numeric_limits<Extended>::infinity(), 0},
    {"-1e6000", -std::numeric_limits<Extended>::infinity(), 0},
    {"1e-6000", 0.0L, 0},
    // Beyond the table.
    {"+", 0.0L, 2},
    {" .", 0.0L, 0},
    {"-.", -0.0L, 0},
    {"1.5x", 15.0L, 4},
    {"-1x", 1.0L, 3},
    {"-123456789012345678901234567890x", 0xC77487FB61B9F076p33L, 32},
    {"  -12.5e-1", -1.25L, 0},
    {"3e-1", 0.3L, 0},  // one division: the nearest extended value
    {"1E+2", 100.0L, 0},
    {"1e-", 1.0L, 4},
    {"1e5 ", 1.0L, 4},
    {"1x5", 1.0L, 2},
    {"\t1", 0.0L, 1},
    {"0e5120", std::numeric_limits<Extended>::infinity(), 0},
    {"-0e5120", -std::numeric_limits<Extended>::infinity(), 0},
    {"1e5119e", 1.0L, 7},
    {"1e-5000", 0.0L, 0},
    // The exponent wraps in 32 bits: 4294967297 is 1.
    {"1e4294967297", 10.0L, 0},
    {"1e-4294967297", 0.1L, 0},
    {"1e-2147483648", 0.0L, 0},
};

}  // namespace

TEST(ValRTLUnitTest, Tables)
{
    ExpectConversions(kLongCases, ReferenceValLong, "ValLong");
    ExpectConversions(kInt64Cases, ReferenceValInt64, "ValInt64");
    ExpectConversions(kExtCases, ReferenceValExt, "ValExt");
}

TEST(ValRTLUnitTest, ExtDigitsRoundAtEveryStep)
{
    // 2^64 + 1 is not representable: each digit step rounds, so the last 1 is lost to even.
    int32_t code = -99;
    // The first 19 digits and the step times ten are exact. Adding 7 gives 2^64 + 1, halfway
    // between 2^64 and 2^64 + 2, and the tie goes to the even significand, 2^64. Ending in 9 gives
    // 2^64 + 3, whose even neighbour is 2^64 + 4.
    EXPECT_EQ(ReferenceValExt("18446744073709551617", code), 0x1p64L);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReferenceValExt("18446744073709551619", code), 0x1p64L + 4.0L);
    EXPECT_EQ(code, 0);
}

TEST(ValRTLUnitTest, ExtJoinsOnlyTheLowEightBitsOfTheFractionCountToAnExponent)
{
    // 129 fraction digits: F = -129, whose low 8 bits read as +127.
    const std::string fraction = "0." + std::string(128, '0') + "1";
    // -99 is neither success nor a position, so a routine that leaves the code unwritten fails the
    // check.
    int32_t code = -99;
    EXPECT_EQ(ReferenceValExt((fraction + "e0").c_str(), code), ScaleByPowerOfTen(1.0L, 127));
    EXPECT_EQ(code, 0);
    // Without an exponent the full count applies.
    EXPECT_EQ(ReferenceValExt(fraction.c_str(), code), ScaleByPowerOfTen(1.0L, -129));
    EXPECT_EQ(code, 0);
    // Guards the expected value itself: had the scaling wrapped to 10^127 as well, the equality
    // above would still hold.
    EXPECT_LT(ScaleByPowerOfTen(1.0L, -129), 1e-128L);
}

TEST(ValRTLUnitTest, ExtUnderflowGivesDenormalsThenZero)
{
    int32_t code = -99;
    const Extended tiny = ReferenceValExt("1e-4940", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::fpclassify(tiny), FP_SUBNORMAL);
    // Dividing by the smallest denormal counts in steps of the denormal grid, about 2.7e10 here,
    // which a double holds exactly. One step of difference is allowed.
    EXPECT_NEAR(static_cast<double>(tiny / 0x1p-16445L), 1e-4940L / 0x1p-16445L, 1.0);
}

TEST(ValRTLUnitTest, ExtOverflowRaisesFloatingPointOverflow)
{
    const std::string manyDigits(5000, '9');
    // Overflows in the middle factor: 10^4449 * 10^20 * 10^480.
    const std::string middleFactor = "1" + std::string(4449, '0') + "e500";
    // These overflow in different places: 5000 nines have no exponent at all, and "99e4931" passes
    // the limit only through its mantissa. "1e5119" is the last exponent that raises, since from
    // 5120 on the result is infinity without an exception.
    const char* texts[] = {"1e4933", "99e4931", manyDigits.c_str(), "-1e4933", "1e5119", middleFactor.c_str()};
    for (const char* text : texts) {
        int32_t code = -99;
        try {
            ReferenceValExt(text, code);
            ADD_FAILURE() << std::string(text).substr(0, 20) << ": no exception";
        } catch (const EOverflow& e) {
            EXPECT_EQ(e.Message(), "Floating point overflow") << std::string(text).substr(0, 20);
        }
    }
    // Just inside the range.
    int32_t code = -99;
    EXPECT_GT(ReferenceValExt("1.18e4932", code), 1e4932L);
    EXPECT_EQ(code, 0);
}

TEST(ValRTLUnitTest, ScaleByPowerOfTenTable)
{
    const Extended inf = std::numeric_limits<Extended>::infinity();
    // The exponent splits into E mod 32, a multiple of 32 below 512, and a multiple of 512, so
    // 4608 is 512 * 9 and needs the high table alone. Negative exponents divide by the same
    // factors, which keeps 3 / 10 a single rounding. From 5120 on the result is positive infinity
    // whatever the sign of the value, and from -5120 down it is zero. INT32_MIN is a row of its
    // own because its magnitude does not fit in 32 signed bits.
    const struct {
        Extended Value;
        int32_t Exponent;
        Extended Expected;
    } cases[] = {
        {7.0L, 0, 7.0L},
        {3.0L, 5, 300000.0L},
        {1.0L, 32, PowersOfTenMid[1]},  // 10^0 from the low table, then the middle one
        {1.0L, 512, PowersOfTenHigh[1]},  // no middle factor when E div 32 is a multiple of 16
        {1.0L, 4608, PowersOfTenHigh[9]},
        {1.0L, 27, PowersOfTenLow[27]},
        {2.0L, 31, 2.0L * PowersOfTenLow[31]},  // doubling is exact
        {3.0L, -1, 0.3L},
        {1.0L, -32, 1.0L / PowersOfTenMid[1]},
        {0.0L, 5120, inf},
        {-5.0L, 5120, inf},
        {1.0L, INT32_MAX, inf},
        {1.0L, -5120, 0.0L},
        {-1.0L, -5120, 0.0L},
        {1.0L, INT32_MIN, 0.0L},
        {1.0L, -5119, 0.0L},  // far below the smallest denormal
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameResult(ScaleByPowerOfTen(c.Value, c.Exponent), c.Expected))
            << FormatGeneral(c.Value) << " E" << c.Exponent;
}

TEST(ValRTLUnitTest, ScaleByPowerOfTenAppliesTheFactorsLowMiddleHighEachRounded)
{
    // 10^4931 = 10^3 * 10^(32*10) * 10^(512*9), rounded after each product.
    const Extended expected = ExtMul(ExtMul(ExtMul(9.0L, PowersOfTenLow[3]), PowersOfTenMid[10]), PowersOfTenHigh[9]);
    EXPECT_TRUE(SameResult(ScaleByPowerOfTen(9.0L, 4931), expected));
    // The quotient is 9e-4931, still above the smallest normal value, so denormal rounding plays
    // no part in the comparison.
    const Extended expectedDiv =
        ExtDiv(ExtDiv(ExtDiv(9.0L, PowersOfTenLow[3]), PowersOfTenMid[10]), PowersOfTenHigh[9]);
    EXPECT_TRUE(SameResult(ScaleByPowerOfTen(9.0L, -4931), expectedDiv));
}

TEST(ValRTLUnitTest, RoutinesReadNothingOutsideTheText)
{
    ExpectConversionsGuarded(kLongCases, ReferenceValLong, "ValLong");
    ExpectConversionsGuarded(kInt64Cases, ReferenceValInt64, "ValInt64");
    ExpectConversionsGuarded(kExtCases, ReferenceValExt, "ValExt");
}
