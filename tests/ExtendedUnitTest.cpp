#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"
#include "support/FormatGeneralReference.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// 10^n as an exact big integer (little-endian 32-bit limbs), rounded to the nearest 64-bit
// significand with ties to even: an independent check of every table entry.
TExtendedBits NearestExtendedPowerOfTen(int n)
{
    std::vector<uint32_t> limbs{1};
    for (int i = 0; i < n; ++i) {
        uint64_t carry = 0;
        for (auto& limb : limbs) {
            const uint64_t product = uint64_t(limb) * 10 + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry)
            limbs.push_back(static_cast<uint32_t>(carry));
    }
    auto bit = [&](int64_t index) -> unsigned {
        return index < 0 ? 0 : (limbs[index / 32] >> (index % 32)) & 1;
    };
    const int64_t bitLength = int64_t(limbs.size() - 1) * 32 + (32 - __builtin_clz(limbs.back()));
    const int64_t top = bitLength - 1;
    uint64_t significand = 0;
    for (int64_t i = top; i > top - 64; --i)
        significand = (significand << 1) | bit(i);
    int64_t exponent = top;  // unbiased exponent of the leading bit
    const int64_t roundIndex = top - 64;
    if (roundIndex >= 0 && bit(roundIndex)) {
        bool sticky = false;
        for (int64_t i = roundIndex - 1; i >= 0 && !sticky; --i)
            sticky = bit(i);
        if (sticky || (significand & 1)) {
            if (++significand == 0) {
                significand = uint64_t(1) << 63;
                ++exponent;
            }
        }
    }
    return {significand, static_cast<uint16_t>(exponent + 16383)};
}

void ExpectSameBits(Extended actual, TExtendedBits expected, const std::string& what)
{
    const TExtendedBits bits = BitsOf(actual);
    EXPECT_EQ(bits.Significand, expected.Significand) << what;
    EXPECT_EQ(bits.SignExponent, expected.SignExponent) << what;
}

}  // namespace

TEST(PowersOfTenTest, EveryEntryIsTheNearestExtendedValue)
{
    for (int n = 0; n < 32; ++n)
        ExpectSameBits(PowersOfTenLow[n], NearestExtendedPowerOfTen(n), "10^" + std::to_string(n));
    for (int k = 0; k < 16; ++k)
        ExpectSameBits(PowersOfTenMid[k], NearestExtendedPowerOfTen(32 * k), "10^" + std::to_string(32 * k));
    for (int k = 0; k < 10; ++k)
        ExpectSameBits(PowersOfTenHigh[k], NearestExtendedPowerOfTen(512 * k), "10^" + std::to_string(512 * k));
}

TEST(PowersOfTenTest, KnownBitPatterns)
{
    // Entries where the power is not exact in 64 bits, and the two ends of the range.
    const struct {
        Extended Value;
        uint64_t Significand;
        uint16_t SignExponent;
        const char* Name;
    } cases[] = {
        {PowersOfTenLow[0], 0x8000000000000000, 0x3FFF, "10^0"},
        {PowersOfTenLow[19], 0x8AC7230489E80000, 0x403E, "10^19"},
        {PowersOfTenLow[27], 0xCECB8F27F4200F3A, 0x4058, "10^27"},
        {PowersOfTenLow[31], 0xFC6F7C4045812296, 0x4065, "10^31"},
        {PowersOfTenMid[1], 0x9DC5ADA82B70B59E, 0x4069, "10^32"},
        {PowersOfTenMid[15], 0xB83ED8DC0795A262, 0x4639, "10^480"},
        {PowersOfTenHigh[1], 0xE319A0AEA60E91C7, 0x46A3, "10^512"},
        {PowersOfTenHigh[9], 0xAE3511626ED559F0, 0x7BCA, "10^4608"},
    };
    for (const auto& c : cases)
        ExpectSameBits(c.Value, {c.Significand, c.SignExponent}, c.Name);
}

TEST(ExtendedArithmeticTest, OverflowOfFiniteInputsThrowsWithTheMessage)
{
    const Extended big = LDBL_MAX;
    const struct {
        Extended (*Op)(Extended, Extended);
        Extended A, B;
        const char* Name;
    } cases[] = {
        {ExtMul, big, 2.0L, "mul"},
        {ExtMul, -big, 2.0L, "mul negative"},
        {ExtDiv, big, 0.5L, "div"},
        {ExtAdd, big, big, "add"},
        {ExtSub, -big, big, "sub"},
    };
    for (const auto& c : cases) {
        try {
            c.Op(c.A, c.B);
            ADD_FAILURE() << c.Name << ": no exception";
        } catch (const EOverflow& e) {
            EXPECT_EQ(e.Message(), "Floating point overflow") << c.Name;
            EXPECT_STREQ(e.ClassName(), "EOverflow") << c.Name;
        }
    }
}

TEST(ExtendedArithmeticTest, TrapsOfTheX87BecomeExceptions)
{
    const Extended inf = std::numeric_limits<Extended>::infinity();
    EXPECT_THROW(ExtDiv(1.0L, 0.0L), EFloatZeroDivide);
    EXPECT_THROW(ExtDiv(0.0L, 0.0L), EInvalidOp);
    EXPECT_THROW(ExtMul(inf, 0.0L), EInvalidOp);
    EXPECT_THROW(ExtSub(inf, inf), EInvalidOp);
    EXPECT_THROW(ExtAdd(inf, -inf), EInvalidOp);
}

TEST(ExtendedArithmeticTest, SpecialInputsPropagateAndUnderflowIsSilent)
{
    const Extended inf = std::numeric_limits<Extended>::infinity();
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    EXPECT_EQ(ExtMul(inf, 2.0L), inf);
    EXPECT_EQ(ExtAdd(-inf, 1.0L), -inf);
    EXPECT_EQ(ExtDiv(inf, 0.0L), inf);
    EXPECT_TRUE(std::isnan(ExtAdd(nan, 1.0L)));
    EXPECT_TRUE(std::isnan(ExtMul(nan, 0.0L)));
    EXPECT_EQ(ExtMul(LDBL_MIN, LDBL_MIN), 0.0L);
    const Extended denormal = ExtDiv(LDBL_MIN, 4.0L);
    EXPECT_EQ(std::fpclassify(denormal), FP_SUBNORMAL);
    EXPECT_EQ(ExtMul(denormal, 4.0L), LDBL_MIN);
}

TEST(ExtendedArithmeticTest, RoundsOnceTo64BitsTiesToEven)
{
    const Extended ulpHalf = 0x1p-64L;  // half an ulp of 1
    EXPECT_EQ(ExtAdd(1.0L, ulpHalf), 1.0L);
    EXPECT_EQ(ExtAdd(1.0L + 0x1p-63L, ulpHalf), 1.0L + 0x1p-62L);
    EXPECT_EQ(ExtSub(1.0L, 0x1p-65L), 1.0L);
    // (2^32 + 1)^2 = 2^64 + 2^33 + 1 needs 65 bits: the 1 is lost, to even.
    const Extended a = 0x1p32L + 1.0L;
    EXPECT_EQ(ExtMul(a, a), 0x1p64L + 0x1p33L);
    EXPECT_EQ(ExtDiv(1.0L, 3.0L), 1.0L / 3.0L);
}

TEST(ExtendedEnvironmentTest, SetAndCheckTheControlWord)
{
    SetExtendedEnvironment();
    EXPECT_TRUE(CheckExtendedEnvironment());

    uint16_t saved;
    __asm__ volatile("fnstcw %0" : "=m"(saved));
    const uint16_t variants[] = {
        static_cast<uint16_t>(saved & ~0x0300),           // 24-bit precision
        static_cast<uint16_t>((saved & ~0x0300) | 0x200),  // 53-bit precision
        static_cast<uint16_t>(saved | 0x0C00),             // round toward zero
        static_cast<uint16_t>(saved & ~0x0008),             // overflow unmasked
    };
    for (uint16_t cw : variants) {
        // Keep exceptions masked while the word is changed so no pending flag can trap.
        __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
        EXPECT_FALSE(CheckExtendedEnvironment()) << std::hex << cw;
        SetExtendedEnvironment();
        EXPECT_TRUE(CheckExtendedEnvironment()) << std::hex << cw;
    }
    __asm__ volatile("fldcw %0" : : "m"(saved));
}

TEST(FormatGeneralTest, Table)
{
    const Extended x = 1.0005L;
    const struct {
        Extended Value;
        const char* Expected;
    } cases[] = {
        {ExtMul(x, x), "1.00100025"},
        {1.0L, "1"},
        {100.0L, "100"},
        {0.5L, "0.5"},
        {-2.5L, "-2.5"},
        {123456.789L, "123456.789"},
        {1.0L / 3.0L, "0.333333333333333"},
        {2.0L / 3.0L, "0.666666666666667"},
        {999999999999999.0L, "999999999999999"},
        {99999999999999.9L, "99999999999999.9"},
        {1e15L, "1E15"},
        {-1e15L, "-1E15"},
        {999999999999999.75L, "1E15"},  // rounding carries into a 16th integer digit
        {123456789012345678.0L, "1.23456789012346E17"},
        {1e300L, "1E300"},
        {LDBL_MAX, "1.18973149535723E4932"},
        {0.0001L, "0.0001"},
        {0.000123L, "0.000123"},
        {0.00001L, "1E-5"},
        {1.5e-20L, "1.5E-20"},
        {-1.5e-20L, "-1.5E-20"},
        {0x1p-16445L, "3.64519953188247E-4951"},  // smallest denormal
        {0.0L, "0"},
        {-0.0L, "-0"},
        {std::numeric_limits<Extended>::infinity(), "INF"},
        {-std::numeric_limits<Extended>::infinity(), "-INF"},
        {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.Value), c.Expected);
}

TEST(FormatGeneralTest, RoundsFromTheExactBinaryValue)
{
    // The neighbours of the value nearest 1.000000000000005 lie on either side of the decimal
    // tie at the 15th digit, so only exact rounding tells them apart.
    const Extended tie = 1.000000000000005L;
    EXPECT_EQ(FormatGeneral(std::nextafter(tie, 0.0L)), "1");
    EXPECT_EQ(FormatGeneral(std::nextafter(tie, 2.0L)), "1.00000000000001");
}

TEST(FormatGeneralTest, GrowingProductsSwitchToExponentFormAtTenToTheFifteen)
{
    // The benchmark's sequence: every text has at most 15 significant digits and is plain
    // exactly while the value is below 10^15.
    const Extended factor = 1.0005L;
    Extended value = factor;
    int checked = 0;
    while (value < 1e20L) {
        value = ExtMul(value, factor);
        const std::string text = FormatGeneral(value);
        const bool exponentForm = text.find('E') != std::string::npos;
        // Values just below 10^15 may round up to it; compare with the rounded text's magnitude.
        const bool rounded15 = std::stold(text) >= 1e15L;
        ASSERT_EQ(exponentForm, rounded15) << text;
        const std::string mantissa = text.substr(0, text.find('E'));
        size_t digits = 0;
        for (char c : mantissa)
            digits += c >= '0' && c <= '9';
        ASSERT_LE(digits, 15u) << text;
        if (mantissa.find('.') != std::string::npos) {
            ASSERT_NE(mantissa.back(), '0') << text;
            ASSERT_NE(mantissa.back(), '.') << text;
        }
        ++checked;
    }
    EXPECT_GT(checked, 60000);
}


TEST(FormatGeneralTest, GrowingSequencesMatchPrintf)
{
    // The benchmark's million texts (exact ties among them) and the start of the validators'
    // growths; the slow test runs those to a million too.
    ExpectPrintfTexts(GrowingSequence(1.0005L, 1000000), "1.0005^k");
    ExpectPrintfTexts(GrowingSequence(1.001L, 150000), "1.001^k");
    ExpectPrintfTexts(GrowingSequence(1.0001L, 150000), "1.0001^k");
}

TEST(FormatGeneralTest, DecimalBoundariesMatchPrintf)
{
    // Powers of ten, the points where 15 digits carry into a new decade, and the 15-digit
    // rounding midpoints next to them, across the exponent range (every exponent in the slow
    // test) with their neighbours.
    std::vector<Extended> values;
    for (int n = -4951; n <= 4932; n += 7) {
        for (const char* mantissa : {"1", "9.999999999999995", "1.000000000000005", "9.99999999999999"}) {
            const std::string text = std::string(mantissa) + "e" + std::to_string(n);
            const Extended x = std::strtold(text.c_str(), nullptr);
            if (x != 0 && std::isfinite(x))
                AddWithNeighbours(values, x);
        }
    }
    AddWithNeighbours(values, LDBL_MAX);
    AddWithNeighbours(values, LDBL_MIN);
    AddWithNeighbours(values, LDBL_TRUE_MIN);
    ExpectPrintfTexts(values, "decimal boundaries");
}

TEST(FormatGeneralTest, RandomMidpointsMatchPrintf)
{
    // Random 16-digit texts ending in 5 sit next to a 15-digit rounding midpoint.
    std::mt19937_64 random(20240615);
    std::vector<Extended> values;
    for (int i = 0; i < 5000; ++i) {
        const uint64_t digits = 100000000000000ULL + random() % 900000000000000ULL;
        const int exponent = static_cast<int>(random() % 9860) - 4930;
        const std::string text = std::to_string(digits) + "5e" + std::to_string(exponent);
        AddWithNeighbours(values, std::strtold(text.c_str(), nullptr));
    }
    ExpectPrintfTexts(values, "midpoints");
}

TEST(FormatGeneralTest, RandomBitPatternsMatchPrintf)
{
    std::mt19937_64 random(987654321);
    std::vector<Extended> values;
    for (int i = 0; i < 60000; ++i) {
        const uint64_t significand = random() | (uint64_t(1) << 63);
        const uint16_t sign = (random() & 1) ? 0x8000 : 0;
        values.push_back(FromBits(significand, static_cast<uint16_t>(sign | (1 + random() % 0x7FFE))));
    }
    // Denormals of every length, including the pseudo-denormal and unnormal encodings.
    for (int i = 0; i < 20000; ++i) {
        const uint64_t significand = random() >> (random() % 64);
        const uint16_t sign = (random() & 1) ? 0x8000 : 0;
        values.push_back(FromBits(significand & ~(uint64_t(1) << 63), sign));
        if (i % 100 == 0) {
            values.push_back(FromBits(significand | (uint64_t(1) << 63), sign));
            values.push_back(FromBits(significand & ~(uint64_t(1) << 63),
                                      static_cast<uint16_t>(sign | (1 + random() % 0x7FFE))));
        }
    }
    ExpectPrintfTexts(values, "random bits");
}

TEST(FormatGeneralTest, ExactTiesRoundToEven)
{
    const struct {
        Extended Value;
        const char* Expected;
    } cases[] = {
        {1000000000000025.0L, "1.00000000000002E15"},
        {1000000000000035.0L, "1.00000000000004E15"},
        {-1000000000000025.0L, "-1.00000000000002E15"},
        {10000000000000250.0L, "1.00000000000002E16"},
        {1.000030517578125L, "1.00003051757812"},     // 1 + 2^-15
        {1.000091552734375L, "1.00009155273438"},     // 1 + 3 * 2^-15
        {9999999999999995.0L, "1E16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.Value), c.Expected) << HexBits(c.Value);

    // Every value o * 2^-q with exactly 16 significant digits ends in 5: a tie at 15 digits.
    std::mt19937_64 random(5);
    std::vector<Extended> ties;
    uint64_t five = 1;
    for (int q = 0; q <= 22; ++q, five *= 5) {
        const uint64_t low = (1000000000000000ULL + five - 1) / five;
        const uint64_t high = 10000000000000000ULL / five;
        for (int i = 0; i < 200 && low < high; ++i) {
            uint64_t o = low + random() % (high - low);
            if (q == 0)
                o = o - o % 10 + 5;
            else
                o |= 1;
            if (o >= high)
                continue;
            ties.push_back(std::ldexp(static_cast<Extended>(o), -q));
            for (int i10 = 1; q == 0 && i10 <= 3; ++i10) {
                uint64_t scaled = o;
                for (int j = 0; j < i10; ++j)
                    scaled *= 10;
                ties.push_back(static_cast<Extended>(scaled));
            }
        }
    }
    std::vector<Extended> withNeighbours;
    for (Extended t : ties)
        AddWithNeighbours(withNeighbours, t);
    ExpectPrintfTexts(withNeighbours, "ties");
}
