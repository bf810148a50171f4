#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "challenges/ValDecimalExpansion.h"

// The expansions are checked without base 10^9 arithmetic: an expansion 0.D * 10^P of
// value * 2^power must satisfy value * 2^(power+n) * 5^n = D * 10^(P - |D| + n), n = max(-power, 0),
// as integers, and so modulo two primes (every digit and the point count) and modulo 10^9 (the
// last digits, read off directly). Where the value is a long double, glibc's exact strtold must
// also find it from the text in both directed roundings, which no other text does.
namespace {

constexpr uint64_t kModuli[] = {4294967291ull, 4294967279ull, 1000000000ull};

uint64_t PowerModulo(uint64_t base, int64_t exponent, uint64_t modulus)
{
    uint64_t result = 1 % modulus;
    base %= modulus;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
    }
    return result;
}

struct TCase {
    const char* Name;
    uint64_t High;
    uint64_t Low;
    int32_t Power;
    bool Midpoint = false;  // the midpoint above Low * 2^Power (High unused)
};

constexpr uint64_t kAllOnes = ~uint64_t(0);
constexpr uint64_t kTop = uint64_t(1) << 63;
constexpr int32_t kSmallest = -16445;  // the exponent of the smallest extended denormal

const TCase kCases[] = {
    {"a 64-bit value, zero power", 0, 12345678901234567890ull, 0},
    {"one", 0, 1, 0},
    {"2^64 + 1, zero power", 1, 1, 0},
    {"the largest 65-bit value", 1, kAllOnes, 0},
    {"a 128-bit value", kAllOnes, kAllOnes - 6, 0},
    {"trailing zeros of the value", 0, 1000, 5},
    {"a short fraction", 0, 3, -3},
    {"a large negative power", 0, 0xC77487FB61B9F077ull, -9000},
    {"a large positive power", 0, 0xC77487FB61B9F077ull, 9000},
    {"a 65-bit value at a large negative power", 1, 0x123456789ABCDEFull, -9001},
    {"a 65-bit value at a large positive power", 1, 0xFEDCBA9876543211ull, 9001},
    {"the smallest denormal", 0, 1, kSmallest},
    {"the largest denormal", 0, kTop - 1, kSmallest},
    {"the largest value", 0, kAllOnes, 16320},
    {"the midpoint below the smallest denormal", 0, 0, kSmallest, true},
    {"the midpoint above the largest denormal", 0, kTop - 1, kSmallest, true},
    {"the midpoint where overflow begins", 0, kAllOnes, 16320, true},
    {"the midpoint above one", 0, kTop, -63, true},
    // The table of powers ends near the extended range; beyond it, expansions go on.
    {"the last tabled power of five", 0, 7, -16443},
    {"one step past the tabled powers of five", 0, 7, -16470},
    {"far past the tabled powers of five", 1, 5, -20000},
    {"the last tabled power of two", 0, 7, 16443},
    {"one step past the tabled powers of two", 0, 7, 16506},
    {"far past the tabled powers of two", 1, 5, 20000},
};

// The case's value as high * 2^64 + low at a power of two.
struct TValue {
    uint64_t High;
    uint64_t Low;
    int32_t Power;
};

TValue ValueOf(const TCase& c)
{
    if (!c.Midpoint)
        return {c.High, c.Low, c.Power};
    return {c.Low >> 63, c.Low * 2 + 1, c.Power - 1};
}

TDecimalExpansion Expansion(const TCase& c)
{
    return c.Midpoint ? ExactMidpointExpansion(c.Low, c.Power) : ExactDecimalExpansion(c.High, c.Low, c.Power);
}

void ExpectExact(const TValue& value, const TDecimalExpansion& expansion)
{
    const std::string& digits = expansion.Digits;
    ASSERT_FALSE(digits.empty());
    EXPECT_NE(digits.front(), '0');
    EXPECT_NE(digits.back(), '0');
    for (const char c : digits)
        ASSERT_TRUE(c >= '0' && c <= '9') << c;
    const int64_t n = value.Power < 0 ? -int64_t(value.Power) : 0;
    const int64_t tens = int64_t(expansion.Point) - int64_t(digits.size()) + n;
    ASSERT_GE(tens, 0) << "not an integer times a power of ten";
    for (const uint64_t m : kModuli) {
        const uint64_t twoTo64 = PowerModulo(2, 64, m);
        const uint64_t valueResidue = (value.High % m * twoTo64 + value.Low % m) % m;
        const uint64_t left = valueResidue * PowerModulo(2, value.Power + n, m) % m * PowerModulo(5, n, m) % m;
        uint64_t digitsResidue = 0;
        for (const char c : digits)
            digitsResidue = (digitsResidue * 10 + static_cast<uint64_t>(c - '0')) % m;
        EXPECT_EQ(left, digitsResidue * PowerModulo(10, tens, m) % m) << "modulo " << m;
    }
}

// Whether value * 2^power is a long double: 64 bits at most, none below the smallest denormal
// and none at 2^16384 or above.
bool IsLongDouble(const TValue& value)
{
    return value.High == 0 && value.Low != 0 && value.Power + std::countr_zero(value.Low) >= kSmallest &&
        value.Power + static_cast<int>(std::bit_width(value.Low)) <= 16384;
}

long double ReadRounded(const std::string& text, int mode)
{
    const int saved = std::fegetround();
    std::fesetround(mode);
    const long double read = std::strtold(text.c_str(), nullptr);
    std::fesetround(saved);
    return read;
}

TEST(ValDecimalExpansionTest, ExpansionsAreExact)
{
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const TValue value = ValueOf(c);
        const TDecimalExpansion expansion = Expansion(c);
        ExpectExact(value, expansion);
        if (IsLongDouble(value)) {
            const std::string text = "0." + expansion.Digits + "e" + std::to_string(expansion.Point);
            const long double exact = std::ldexp(static_cast<long double>(value.Low), value.Power);
            EXPECT_EQ(ReadRounded(text, FE_DOWNWARD), exact) << text.substr(0, 60);
            EXPECT_EQ(ReadRounded(text, FE_UPWARD), exact) << text.substr(0, 60);
        }
    }
}

TEST(ValDecimalExpansionTest, ShortExpansionsAreTheKnownDigits)
{
    struct TKnown {
        uint64_t High;
        uint64_t Low;
        int32_t Power;
        const char* Digits;
        int32_t Point;
    };
    const TKnown known[] = {
        {0, 0, 5, "", 0},
        {0, 3, -3, "375", 0},
        {0, 1, -10, "9765625", -3},
        {0, 1000, 5, "32", 5},
        // Limbs of nine digits at their ends: 100000000 and 999999999 between two others.
        {0, 5100000000000000001ull, 0, "5100000000000000001", 19},
        {0, 1999999999000000001ull, 0, "1999999999000000001", 19},
        {1, 1, 0, "18446744073709551617", 20},
        {kAllOnes, kAllOnes, 0, "340282366920938463463374607431768211455", 39},
    };
    for (const TKnown& k : known) {
        const TDecimalExpansion expansion = ExactDecimalExpansion(k.High, k.Low, k.Power);
        EXPECT_EQ(expansion.Digits, k.Digits);
        EXPECT_EQ(expansion.Point, k.Point) << k.Digits;
    }
}

// The table is built at the first expansion, here by several threads at once.
TEST(ValDecimalExpansionTest, ThreadsExpandingAtOnceGetTheSameDigits)
{
    constexpr int kThreads = 4;
    std::vector<std::vector<TDecimalExpansion>> found(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&found, t] {
            for (const TCase& c : kCases)
                found[static_cast<std::size_t>(t)].push_back(Expansion(c));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const TDecimalExpansion alone = Expansion(kCases[i]);
        for (const std::vector<TDecimalExpansion>& expansions : found) {
            EXPECT_EQ(expansions[i].Digits, alone.Digits) << kCases[i].Name;
            EXPECT_EQ(expansions[i].Point, alone.Point) << kCases[i].Name;
        }
    }
}

}  // namespace
