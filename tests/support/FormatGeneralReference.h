// FormatGeneral's independent yardstick for tests: printf's correctly rounded digits laid out
// in the general format, with helpers to build and show extended bit patterns.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/ExtendedUnit.h"
#include "platform/FormatGeneral.h"

struct TExtendedBits {
    uint64_t Significand;
    uint16_t SignExponent;
};

inline TExtendedBits BitsOf(Extended x)
{
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &x, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    return bits;
}

// The general format as printf gives it: glibc rounds the exact binary value to 15 digits (ties
// to even); the layout is rebuilt here from the "%.14Le" text independently of the unit.
inline std::string PrintfGeneral(Extended x)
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

inline Extended FromBits(uint64_t significand, uint16_t signExponent)
{
    Extended x = 0;
    std::memcpy(&x, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExponent, 2);
    return x;
}

inline std::string HexBits(Extended x)
{
    const TExtendedBits bits = BitsOf(x);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04X:%016llX", bits.SignExponent,
                  static_cast<unsigned long long>(bits.Significand));
    return buffer;
}

// Compares every value with printf's text, reporting the first few differences.
inline void ExpectPrintfTexts(const std::vector<Extended>& values, const char* what)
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

inline std::vector<Extended> GrowingSequence(Extended factor, int count)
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
inline void AddWithNeighbours(std::vector<Extended>& values, Extended x)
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
