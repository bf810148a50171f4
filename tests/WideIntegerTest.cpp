/*
 * Checks the 128-bit unsigned integer in three ways: against known decimal texts and doubles,
 * against identities between its own operations, and, where the compiler has such a type, against
 * native 128-bit arithmetic. The random tests draw values of varying width from fixed seeds, so a
 * failure comes back on the next run. Failed checks print the operands in decimal through the
 * type's own division.
 */
#include "platform/WideInteger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

std::string Decimal(TUInt128 value)
{
    std::string text;
    // Takes the lowest digit first and puts each new one in front. The body runs at least once, so
    // 0 gives "0" and not an empty text.
    do {
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

TUInt128 RandomWide(std::mt19937_64& random)
{
    // Random widths, so that short values, a zero high word and carries across the words occur.
    const int bits = static_cast<int>(random() % 129);
    const TUInt128 value(random(), random());
    // A width of 0 would need a shift by 128, the full width of the type, so it is handled apart.
    // A width of 128 shifts by 0 and keeps every bit.
    return bits == 0 ? TUInt128(0) : value >> (128 - bits);
}

TEST(WideIntegerTest, DecimalTextsOfKnownValues)
{
    const struct {
        TUInt128 Value;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {~uint64_t{0}, "18446744073709551615"},
        {TUInt128(1) << 64, "18446744073709551616"},
        {(TUInt128(1) << 64) + 4, "18446744073709551620"},
        {(TUInt128(1) << 64) - 4, "18446744073709551612"},
        {TUInt128(1) << 127, "170141183460469231731687303715884105728"},
        {~TUInt128(0), "340282366920938463463374607431768211455"},
        {TUInt128(1000000000000000ull) * 1000000000000000ull, "1000000000000000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal(c.Value), c.Text);
}

// Held to identities that need no wider type, so that they hold on 32-bit targets as well.
TEST(WideIntegerTest, QuotientsShiftsAndSumsAgreeWithEachOther)
{
    std::mt19937_64 random(20261224);
    for (int i = 0; i < 100000; ++i) {
        const TUInt128 a = RandomWide(random);
        const TUInt128 b = RandomWide(random);
        // The random shift gives small and large divisors alike, and the lowest bit is set so that
        // none is zero.
        const auto divisor = static_cast<uint32_t>(random() >> (random() % 64)) | 1u;
        const TUInt128 quotient = a / divisor;
        const uint32_t remainder = a % divisor;
        ASSERT_LT(remainder, divisor);
        // With the remainder below the divisor, only the right quotient and remainder can rebuild
        // a.
        ASSERT_EQ(quotient * divisor + remainder, a) << Decimal(a) << " / " << divisor;
        ASSERT_EQ(a + b - b, a);
        // For a = 3 and b = 5 the difference wraps to 2^128 - 2, which is above 3.
        ASSERT_EQ(a<b, a - b> a);  // a borrow out of the top exactly when a is the smaller
        const int shift = static_cast<int>(random() % 128);
        // Shifting left loses the top bits, so only the lower 128 - shift bits come back.
        ASSERT_EQ((a << shift) >> shift, a & (~TUInt128(0) >> shift)) << shift;
        ASSERT_EQ((a >> shift) << shift, a & (~TUInt128(0) << shift)) << shift;
        ASSERT_EQ(a * 2, a << 1);
        ASSERT_EQ(a * 16, a << 4);
    }
}

TEST(WideIntegerTest, NearestDoubleWithTiesToEven)
{
    // 2^53 + 1 is the first whole number a double cannot hold; it lies midway between 2^53 and
    // 2^53 + 2. For 2^53 + 3 the even neighbour is the upper one, so the two ties round in
    // opposite directions.
    const TUInt128 odd = (uint64_t{1} << 53) + 1;
    const TUInt128 three = (uint64_t{1} << 53) + 3;
    const struct {
        TUInt128 Value;
        double Expected;
    } cases[] = {
        {0, 0.0},
        {~uint64_t{0}, 18446744073709551616.0},
        {TUInt128(1) << 64, 18446744073709551616.0},
        // Halfway between two doubles: to the even one; any bit below the half: up.
        {odd << 60, std::ldexp(1.0, 113)},
        {(odd << 60) + 1, std::ldexp(static_cast<double>((uint64_t{1} << 53) + 2), 60)},
        {three << 60, std::ldexp(static_cast<double>((uint64_t{1} << 53) + 4), 60)},
        {(three << 60) - 1, std::ldexp(static_cast<double>((uint64_t{1} << 53) + 2), 60)},
        {odd << 11, std::ldexp(1.0, 64)},
        {(odd << 11) + 1, std::ldexp(static_cast<double>((uint64_t{1} << 53) + 2), 11)},
        {~TUInt128(0), std::ldexp(1.0, 128)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToDouble(c.Value), c.Expected) << Decimal(c.Value);
}

#if defined(__SIZEOF_INT128__)
// Where the compiler has a 128-bit type, every operation is held to it.
TEST(WideIntegerTest, AgreesWithTheCompilersType)
{
    using TNative = unsigned __int128;
    // Built from the two words, so the comparison does not rest on the operators under test.
    auto native = [](TUInt128 v) { return (static_cast<TNative>(v.High()) << 64) | v.Low(); };
    std::mt19937_64 random(42);
    for (int i = 0; i < 100000; ++i) {
        const TUInt128 a = RandomWide(random);
        const TUInt128 b = RandomWide(random);
        const auto divisor = static_cast<uint32_t>(random() >> (random() % 64)) | 1u;
        const int shift = static_cast<int>(random() % 128);
        ASSERT_EQ(native(a + b), native(a) + native(b));
        ASSERT_EQ(native(a - b), native(a) - native(b));
        // Both sides keep the product modulo 2^128, so overflowing operands are compared as well.
        ASSERT_EQ(native(a * b), native(a) * native(b));
        ASSERT_EQ(native(a / divisor), native(a) / divisor);
        ASSERT_EQ(a % divisor, static_cast<uint32_t>(native(a) % divisor));
        ASSERT_EQ(native(a << shift), native(a) << shift);
        ASSERT_EQ(native(a >> shift), native(a) >> shift);
        ASSERT_EQ(a < b, native(a) < native(b));
        ASSERT_EQ(ToDouble(a), static_cast<double>(native(a))) << Decimal(a);
    }
}
#endif

}  // namespace
