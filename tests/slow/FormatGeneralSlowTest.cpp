// FormatGeneral against printf's correctly rounded text over long sweeps: the validators'
// growing sequences to a million, every decimal exponent's boundaries, many random midpoints and
// bit patterns over the whole exponent range.
#include <gtest/gtest.h>

#include "platform/ExtendedUnit.h"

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

namespace {

struct TExtendedBits {
    uint64_t Significand;
    uint16_t SignExponent;
};

TExtendedBits BitsOf(Extended x)
{
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &x, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return bits;
}

// The general format as printf gives it: glibc rounds the exact binary value to 15 digits (ties
// to even); the layout is rebuilt here from the "%.14Le" text independently of the unit.
std::string PrintfGeneral(Extended x)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return std::signbit(x) ? "-0" : "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14Le", x);
    std::string text = buffer;
    const bool negative = text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    digits.erase(digits.find_last_not_of('0') + 1);
    std::string out;
    if (exponent >= -4 && exponent <= 14) {
        const std::size_t integerDigits = static_cast<std::size_t>(exponent + 1);
        if (exponent < 0) {
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            if (digits.size() < integerDigits)
                digits.append(integerDigits - digits.size(), '0');
            out = digits.substr(0, integerDigits);
            if (digits.size() > integerDigits)
                out += "." + digits.substr(integerDigits);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

Extended FromBits(uint64_t significand, uint16_t signExponent)
{
    Extended x = 0;
    std::memcpy(&x, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExponent, 2);
    return x;
}

std::string HexBits(Extended x)
{
    const TExtendedBits bits = BitsOf(x);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04X:%016llX", bits.SignExponent,
                  static_cast<unsigned long long>(bits.Significand));
    return buffer;
}

// Compares every value with printf's text, reporting the first few differences.
void ExpectPrintfTexts(const std::vector<Extended>& values, const char* what)
{
    int mismatches = 0;
    for (Extended x : values) {
        const std::string expected = PrintfGeneral(x);
        const std::string actual = FormatGeneral(x);
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << what << " " << HexBits(x) << ": " << actual << " expected " << expected;
    }
    EXPECT_EQ(mismatches, 0) << what << ", " << values.size() << " values";
}

std::vector<Extended> GrowingSequence(Extended factor, int count)
{
    std::vector<Extended> values;
    values.reserve(static_cast<std::size_t>(count));
    Extended x = factor;
    for (int i = 0; i < count; ++i) {
        x = ExtMul(x, factor);
        values.push_back(x);
    }
    return values;
}

// Each value, its three neighbours on either side and their negatives.
void AddWithNeighbours(std::vector<Extended>& values, Extended x)
{
    Extended below = x;
    Extended above = x;
    values.push_back(x);
    values.push_back(-x);
    for (int i = 0; i < 3; ++i) {
        below = std::nextafter(below, 0.0L);
        above = std::nextafter(above, std::numeric_limits<Extended>::infinity());
        for (Extended v : {below, above}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
}

}  // namespace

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
        for (const char* mantissa : {"1", "9.999999999999995", "1.000000000000005", "9.99999999999999",
                                     "5", "4.999999999999995", "3.162277660168379"}) {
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
