// The exact ValExt model's fast rounding steps on the numbers hardest for them: each must give
// MPFR's result field by field, decided by the step the table names (never MPFR), and the ties and
// range limits come out as worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "challenges/ValExtFastRounding.h"
#include "challenges/ValExtRounding.h"
#include "challenges/ValTextGenerator.h"
#include "support/ExtRoundingCheck.h"

namespace {

constexpr uint64_t kTop = uint64_t{1} << 63;
constexpr uint64_t kAllOnes = ~uint64_t{0};
constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();
const Extended kLargest = std::numeric_limits<Extended>::max();
const Extended kSmallestNormal = std::numeric_limits<Extended>::min();
const Extended kSmallestDenormal = std::numeric_limits<Extended>::denorm_min();

// The midpoint between significand * 2^exponent and the next value of that spacing, and the same
// with one unit added or taken at its digit-th significant digit (the digits after it kept).
std::string Midpoint(uint64_t significand, int32_t exponent)
{
    return ExactMidpointText(significand, exponent);
}

std::string MidpointShifted(uint64_t significand, int32_t exponent, std::size_t digit, int step)
{
    const std::string text = ExactMidpointText(significand, exponent);
    const std::size_t e = text.find('e');
    std::string digits = text.substr(2, e - 2);
    if (digits.size() < digit)
        digits.append(digit - digits.size(), '0');
    // Carry or borrow towards the first digit; none of the numbers here runs out of digits.
    for (std::size_t i = digit; i-- > 0;) {
        const int d = digits[i] - '0' + step;
        if (d >= 0 && d <= 9) {
            digits[i] = static_cast<char>('0' + d);
            break;
        }
        digits[i] = step > 0 ? '0' : '9';
    }
    return "0." + digits + text.substr(e);
}

struct TCase {
    std::string Text;
    TExtRoundingPath Path;
    // Worked out by hand where it is worth holding MPFR itself to it.
    std::optional<TExactExtended> Expected;
};

TExactExtended Value(Extended value)
{
    return {value, false, false};
}

std::vector<TCase> HardCases()
{
    using P = TExtRoundingPath;
    const Extended one = 1;
    const Extended oneUp = std::nextafter(one, kInfinity);
    const Extended oneUpTwo = std::nextafter(oneUp, kInfinity);
    const Extended belowOne = std::nextafter(one, 0.0L);
    return {
        // Exact midpoints, ties to even both ways: above one, below one, far up and far down.
        {Midpoint(kTop, -63), P::Midpoint, Value(one)},
        {Midpoint(kTop + 1, -63), P::Midpoint, Value(oneUpTwo)},
        {"-" + Midpoint(kTop + 1, -63), P::Midpoint, Value(-oneUpTwo)},
        {Midpoint(kAllOnes, -64), P::Midpoint, Value(one)},
        {Midpoint(kAllOnes - 1, -64), P::Midpoint, Value(std::nextafter(belowOne, 0.0L))},
        {Midpoint(0xC90FDAA22168C234, 15000), P::Midpoint, Value(std::ldexp(0xC90FDAA22168C234p0L, 15000))},
        {Midpoint(0xC90FDAA22168C235, 15000), P::Midpoint, Value(std::ldexp(0xC90FDAA22168C236p0L, 15000))},
        {Midpoint(0xADF85458A2BB4A9B, -16000), P::Midpoint, Value(std::ldexp(0xADF85458A2BB4A9Cp0L, -16000))},
        // One unit above or below a midpoint at the 39th, 40th and 60th significant digit: the
        // first 38 digits are the midpoint's own.
        {MidpointShifted(kTop, -63, 39, 1), P::Midpoint, Value(oneUp)},
        {MidpointShifted(kTop, -63, 40, 1), P::Midpoint, Value(oneUp)},
        {MidpointShifted(kTop, -63, 60, 1), P::Midpoint, Value(oneUp)},
        {MidpointShifted(kTop + 1, -63, 40, -1), P::Midpoint, Value(oneUp)},
        {MidpointShifted(kTop + 1, -63, 60, -1), P::Midpoint, Value(oneUp)},
        {MidpointShifted(0xC90FDAA22168C235, 15000, 40, -1), P::Midpoint,
         Value(std::ldexp(0xC90FDAA22168C235p0L, 15000))},
        {MidpointShifted(0xADF85458A2BB4A9B, -16000, 60, 1), P::Midpoint,
         Value(std::ldexp(0xADF85458A2BB4A9Cp0L, -16000))},
        {MidpointShifted(0xADF85458A2BB4A9B, -16000, 40, -1), P::Midpoint,
         Value(std::ldexp(0xADF85458A2BB4A9Bp0L, -16000))},
        // 19 and 20 digits: integers held exactly, a tie between 2^64 and its successor, fractions.
        {"9999999999999999999", P::Exact, Value(9999999999999999999.0L)},
        {"18446744073709551615", P::Exact, Value(18446744073709551615.0L)},
        {"18446744073709551617", P::Exact, Value(18446744073709551616.0L)},
        {"18446744073709551619", P::Exact, Value(18446744073709551620.0L)},
        {"-1844674407370955161.9e1", P::Exact, Value(-18446744073709551620.0L)},
        {"0.1234567890123456789", P::Bracket, std::nullopt},
        {"0.12345678901234567891", P::Bracket, std::nullopt},
        {"12345678901234567890123456789012345678", P::Exact, std::nullopt},
        {"123456789012345678901234567890123456789", P::Bracket, std::nullopt},
        {"0.000244140625", P::Exact, Value(0x1p-12L)},
        {"3.0517578125e-5", P::Exact, Value(0x1p-15L)},
        // Powers of ten across the range, both ends included, and where the 128-bit table ends.
        {"1e4932", P::Bracket, std::nullopt},
        {"-1E4931", P::Bracket, std::nullopt},
        {"1e31", P::Exact, Value(1e31L)},
        {"1e32", P::Bracket, Value(1e32L)},
        {"1e-1", P::Bracket, Value(0.1L)},
        {"1e-4928", P::Bracket, std::nullopt},
        {"1e-4929", P::Bracket, std::nullopt},
        {"1e-4931", P::Bracket, std::nullopt},
        {"1e-4932", P::Bracket, std::nullopt},
        {"1e-4945", P::Bracket, std::nullopt},
        {"1e-4950", P::Bracket, Value(3 * kSmallestDenormal)},
        {"-1e-4951", P::Bracket, Value(-0.0L)},
        // The largest value, the midpoint to 2^16384 where overflow begins, and both neighbours.
        {Midpoint(kTop - 1, 16321), P::Midpoint, Value(kLargest)},
        {"-" + Midpoint(kTop - 1, 16321), P::Midpoint, Value(-kLargest)},
        {MidpointShifted(kTop - 1, 16321, 4933, -1), P::Midpoint, Value(kLargest)},
        {MidpointShifted(kTop - 1, 16321, 4940, 1), P::Midpoint, TExactExtended{kLargest, false, true}},
        {"1.18973149535723176502e4932", P::Bracket, Value(kLargest)},
        {"1.18973149535723176505e+4932", P::Bracket, TExactExtended{kLargest, false, true}},
        {Midpoint(kAllOnes, 16320), P::Midpoint, TExactExtended{kInfinity, true, false}},
        {"-" + Midpoint(kAllOnes, 16320), P::Midpoint, TExactExtended{-kInfinity, true, false}},
        {MidpointShifted(kAllOnes, 16320, 4940, -1), P::Midpoint, TExactExtended{kLargest, false, true}},
        {MidpointShifted(kAllOnes, 16320, 4940, 1), P::Midpoint, TExactExtended{kInfinity, true, false}},
        {"1.18973149535723176508e4932", P::Bracket, TExactExtended{kInfinity, true, false}},
        {"1e4933", P::Bracket, TExactExtended{kInfinity, true, false}},
        // Denormals: the smallest exactly, ties at half of it (to 0) and one and a half (to two),
        // the tie between the largest denormal and the smallest normal value.
        {Midpoint(0, -16444), P::Bracket, Value(kSmallestDenormal)},
        {Midpoint(0, -16445), P::Midpoint, Value(0)},
        {"-" + Midpoint(0, -16445), P::Midpoint, Value(-0.0L)},
        {MidpointShifted(0, -16445, 40, 1), P::Midpoint, Value(kSmallestDenormal)},
        {Midpoint(1, -16445), P::Midpoint, Value(2 * kSmallestDenormal)},
        {Midpoint(kTop - 1, -16445), P::Midpoint, Value(kSmallestNormal)},
        {MidpointShifted(kTop - 1, -16445, 60, -1), P::Midpoint, Value(kSmallestNormal - kSmallestDenormal)},
        {"3.36210314311209350626e-4932", P::Bracket, Value(kSmallestNormal)},
        {"2e-4951", P::Bracket, Value(kSmallestDenormal)},
        {"-1.23456789e-4940", P::Bracket, std::nullopt},
        // Zero whatever the exponent, and exponents far beyond the range.
        {"0e99999999999999999999", P::Trivial, Value(0)},
        {"-0.000e-4294967296", P::Trivial, Value(-0.0L)},
        {"-000.0e5000", P::Trivial, Value(-0.0L)},
        {"1e99999999999", P::Trivial, TExactExtended{kInfinity, true, false}},
        {"-1e-99999999999", P::Trivial, Value(-0.0L)},
    };
}

bool SameBits(Extended a, Extended b)
{
    return std::memcmp(&a, &b, 10) == 0;
}

TEST(ExtRoundingTest, HardNumbersRoundLikeMpfrByTheFastSteps)
{
    for (const TCase& c : HardCases()) {
        SCOPED_TRACE(c.Text.substr(0, 80));
        const std::vector<TRecordedRounding> roundings = RoundingsOf(c.Text);
        ASSERT_EQ(roundings.size(), 1u);
        const TRecordedRounding& rounding = roundings[0];
        EXPECT_EQ(DifferenceFromMpfr(rounding), "");
        EXPECT_STREQ(ExtRoundingPathName(rounding.Path), ExtRoundingPathName(c.Path));
        if (c.Expected) {
            EXPECT_EQ(DescribeExactExtended(rounding.Result), DescribeExactExtended(*c.Expected));
            EXPECT_TRUE(SameBits(rounding.Result.Value, c.Expected->Value));
        }
    }
}

// The comparison with a midpoint by its digits against the one by whole-number arithmetic (GMP),
// and both against what the number was made to be: the midpoint itself, a unit above or below at
// a late digit, cut short, or with leading and trailing zeros, over the whole range.
TEST(ExtRoundingTest, ComparisonWithAMidpointByDigitsAgreesWithWholeNumbers)
{
    struct TMidpoint {
        uint64_t Half;
        int32_t Exponent;
    };
    const TMidpoint midpoints[] = {
        {0, -16445},       {1, -16445},         {kTop - 1, -16445},
        {kTop, -16445},    {kTop, -63},         {kAllOnes, -64},
        {kAllOnes, 16320}, {kTop + 12345, 100}, {0xDEADBEEFCAFEBABEu, -5000},
        {kTop | 1, 16000},
    };
    for (const TMidpoint& m : midpoints) {
        const std::string text = ExactMidpointText(m.Half, m.Exponent);
        const std::size_t e = text.find('e');
        const std::string digits = text.substr(2, e - 2);
        const int64_t point = std::stoll(text.substr(e + 1));
        struct TVariant {
            std::string Head;
            std::string Tail;
            int64_t Point;
            int Expected;
        };
        std::string above = digits + "000001";
        std::string below = digits;
        below.back() = static_cast<char>(below.back() - 1);
        below += "99";
        std::string cut = digits.substr(0, digits.size() / 2 + 1);
        const std::vector<TVariant> variants = {
            {digits, "", point, 0},
            {"000" + digits.substr(0, 7), digits.substr(7) + "0000", point + 3, 0},
            {above, "", point, 1},
            {below, "", point, -1},
            {cut, "", point, digits.size() > cut.size() ? -1 : 0},
            {digits, "", point + 1, 1},
            {digits, "", point - 1, -1},
        };
        for (const TVariant& v : variants) {
            SCOPED_TRACE(std::to_string(m.Half) + " " + std::to_string(m.Exponent) + " " + v.Head.substr(0, 30));
            TDecimalValue value;
            value.Head = v.Head;
            value.Tail = v.Tail;
            value.Point = v.Point;
            EXPECT_EQ(CompareDecimalWithMidpoint(value, m.Half, m.Exponent), v.Expected);
            EXPECT_EQ(CompareDecimalWithBinary(value, m.Half, m.Exponent), v.Expected);
        }
    }
}

}  // namespace
