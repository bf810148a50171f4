// FormatGeneral against printf's correctly rounded text over long sweeps: the validators'
// growing sequences to a million, every decimal exponent's boundaries, many random midpoints and
// bit patterns over the whole exponent range.
#include <gtest/gtest.h>

#include "platform/ExtendedUnit.h"
#include "platform/FormatGeneral.h"
#include "support/FormatGeneralReference.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

TEST(FormatGeneralSlowTest, GrowingSequences)
{
    ExpectPrintfTexts(GrowingSequence(1.001L, 1000000), "1.001^k");
    ExpectPrintfTexts(GrowingSequence(1.0001L, 1000000), "1.0001^k");
    // The benchmark's growth well past its million, up to about 1E1000.
    ExpectPrintfTexts(GrowingSequence(1.0005L, 4600000), "1.0005^k");
}

TEST(FormatGeneralSlowTest, EveryDecimalExponent)
{
    std::vector<Extended> values;
    for (int n = -4951; n <= 4932; ++n) {
        for (const char* mantissa : {"1", "9.999999999999995", "1.000000000000005", "9.99999999999999", "5",
                                     "4.999999999999995", "3.162277660168379"}) {
            const std::string text = std::string(mantissa) + "e" + std::to_string(n);
            const Extended x = std::strtold(text.c_str(), nullptr);
            if (x != 0 && std::isfinite(x))
                AddWithNeighbours(values, x);
        }
    }
    ExpectPrintfTexts(values, "decimal boundaries");
}

TEST(FormatGeneralSlowTest, RandomMidpoints)
{
    std::mt19937_64 random(77);
    std::vector<Extended> values;
    for (int i = 0; i < 150000; ++i) {
        const uint64_t digits = 100000000000000ULL + random() % 900000000000000ULL;
        const int exponent = static_cast<int>(random() % 9860) - 4930;
        const std::string text = std::to_string(digits) + "5e" + std::to_string(exponent);
        AddWithNeighbours(values, std::strtold(text.c_str(), nullptr));
    }
    ExpectPrintfTexts(values, "midpoints");
}

TEST(FormatGeneralSlowTest, RandomBitPatterns)
{
    std::mt19937_64 random(31337);
    std::vector<Extended> values;
    for (int i = 0; i < 3000000; ++i) {
        const uint64_t significand = random() | (uint64_t(1) << 63);
        const uint16_t sign = (random() & 1) ? 0x8000 : 0;
        values.push_back(FromBits(significand, static_cast<uint16_t>(sign | (1 + random() % 0x7FFE))));
    }
    for (int i = 0; i < 500000; ++i)
        values.push_back(FromBits(random() >> (1 + random() % 63), (random() & 1) ? 0x8000 : 0));
    // Values near 1E217 and below, where the benchmark's texts lie, more densely.
    for (int i = 0; i < 1000000; ++i) {
        const uint64_t significand = random() | (uint64_t(1) << 63);
        values.push_back(FromBits(significand, static_cast<uint16_t>(16383 - 100 + random() % 850)));
    }
    ExpectPrintfTexts(values, "random bits");
}
