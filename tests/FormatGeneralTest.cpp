#include <gtest/gtest.h>

#include "platform/ExtendedUnit.h"
#include "platform/FormatGeneral.h"
#include "support/FormatGeneralReference.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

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
            values.push_back(
                FromBits(significand & ~(uint64_t(1) << 63), static_cast<uint16_t>(sign | (1 + random() % 0x7FFE))));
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
        {1.000030517578125L, "1.00003051757812"},  // 1 + 2^-15
        {1.000091552734375L, "1.00009155273438"},  // 1 + 3 * 2^-15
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