/*
 * Checks the tables of powers of ten against exact big-integer arithmetic. The extended entries
 * are compared bit for bit with a value built from the whole power and rounded here. The wide
 * entries are too many and too large for that form, so they are put through an inequality between
 * big integers that needs no division. The limb helpers below serve that inequality and expect
 * their operands without leading zero limbs, which Trimmed ensures. A few literal bit patterns
 * check the extended tables without relying on the arithmetic here.
 */
#include <gtest/gtest.h>

#include "platform/PowersOfTen.h"
#include "support/FormatGeneralReference.h"

#include <algorithm>
#include <cstdint>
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
        // A new limb is added only for a non-zero carry, so the top limb is never 0. The bit
        // length below relies on that, as __builtin_clz is undefined for 0.
        if (carry)
            limbs.push_back(static_cast<uint32_t>(carry));
    }
    // Positions below bit 0 read as 0, which pads powers shorter than 64 bits. For 10^0 the only
    // set bit is the leading one, and the significand becomes 2^63.
    auto bit = [&](int64_t index) -> unsigned {
        return index < 0 ? 0 : (limbs[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1;
    };
    const int64_t bitLength = int64_t(limbs.size() - 1) * 32 + (32 - __builtin_clz(limbs.back()));
    const int64_t top = bitLength - 1;
    uint64_t significand = 0;
    for (int64_t i = top; i > top - 64; --i)
        significand = (significand << 1) | bit(i);
    int64_t exponent = top;  // unbiased exponent of the leading bit
    const int64_t roundIndex = top - 64;
    // The first dropped bit is worth exactly half a unit. Any set bit below it puts the rest above
    // half and rounds up; with none it is a tie, which rounds up only when the significand is odd.
    if (roundIndex >= 0 && bit(roundIndex)) {
        bool sticky = false;
        for (int64_t i = roundIndex - 1; i >= 0 && !sticky; --i)
            sticky = bit(i);
        if (sticky || (significand & 1)) {
            // Rounding up a significand of all ones wraps to 0. The value is then the next power
            // of two, so the leading bit is set again and the exponent grows by one.
            if (++significand == 0) {
                significand = uint64_t(1) << 63;
                ++exponent;
            }
        }
    }
    // 16383 is the exponent bias of the 80-bit extended format. 10^0 gives 0x3FFF, and 10^19,
    // whose leading bit is bit 63, gives 0x403E. The sign bit stays 0.
    return {significand, static_cast<uint16_t>(exponent + 16383)};
}

// A non-negative big integer, 32-bit limbs least significant first.
using TLimbs = std::vector<uint32_t>;

// Compare judges by the number of limbs first, so equal values must have equal lengths. One limb
// is kept even when it is 0, which makes {0} the only form of zero.
TLimbs Trimmed(TLimbs a)
{
    while (a.size() > 1 && a.back() == 0)
        a.pop_back();
    return a;
}

TLimbs TenToThe(int n)
{
    TLimbs a{1};
    for (int i = 0; i < n; ++i) {
        uint64_t carry = 0;
        for (auto& limb : a) {
            const uint64_t product = uint64_t(limb) * 10 + carry;
            limb = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry)
            a.push_back(static_cast<uint32_t>(carry));
    }
    return a;
}

// Schoolbook multiplication, one row for each limb of a. The sum t cannot overflow: (2^32-1)^2 +
// 2*(2^32-1) is exactly 2^64-1. The last carry of a row can be assigned rather than added, because
// no earlier row has reached that limb.
TLimbs Times(const TLimbs& a, const TLimbs& b)
{
    TLimbs product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const uint64_t t = uint64_t(a[i]) * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        product[i + b.size()] = static_cast<uint32_t>(carry);
    }
    return Trimmed(product);
}

// Whole limbs of the shift become zero limbs at the bottom, and the rest moves bits between
// neighbours. The count must not be negative. A rest of 0 is handled apart, since shifting a
// 32-bit limb right by 32 is undefined.
TLimbs ShiftedLeft(const TLimbs& a, int bits)
{
    TLimbs shifted(static_cast<std::size_t>(bits / 32), 0);
    uint32_t carry = 0;
    for (const uint32_t limb : a) {
        shifted.push_back(bits % 32 == 0 ? limb : (limb << (bits % 32)) | carry);
        carry = bits % 32 == 0 ? 0 : limb >> (32 - bits % 32);
    }
    shifted.push_back(carry);
    return Trimmed(shifted);
}

int Compare(const TLimbs& a, const TLimbs& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// |a - b|.
TLimbs Distance(const TLimbs& a, const TLimbs& b)
{
    // The larger value goes first, so the borrow out of the top limb is 0 and the unsigned limbs
    // can hold the result.
    const bool aFirst = Compare(a, b) >= 0;
    const TLimbs& big = aFirst ? a : b;
    const TLimbs& small = aFirst ? b : a;
    TLimbs difference = big;
    int64_t borrow = 0;
    for (std::size_t i = 0; i < difference.size(); ++i) {
        int64_t t = int64_t(difference[i]) - borrow - (i < small.size() ? int64_t(small[i]) : 0);
        borrow = t < 0;
        if (t < 0)
            t += int64_t{1} << 32;
        difference[i] = static_cast<uint32_t>(t);
    }
    return Trimmed(difference);
}

// True when Significand * 2^Exponent lies within half a unit of its last bit of 10^n, that is
// |S * 2^e * P - Q| <= 2^(e-1) * P with P = 1, Q = 10^n for n >= 0 and P = 10^-n, Q = 1 below;
// both sides are scaled by 2^s so that every power of two is whole.
bool WithinHalfAUnit(const TWidePower& power, int n)
{
    const TLimbs significand = Trimmed({static_cast<uint32_t>(power.Low), static_cast<uint32_t>(power.Low >> 32),
                                        static_cast<uint32_t>(power.High), static_cast<uint32_t>(power.High >> 32)});
    const TLimbs p = n >= 0 ? TLimbs{1} : TenToThe(-n);
    const TLimbs q = n >= 0 ? TenToThe(n) : TLimbs{1};
    const int e = power.Exponent;
    // Keeps both shift counts below from being negative. For 10^32 the leading bit is bit 106, so
    // a 128-bit significand has the exponent 106 - 127 = -21; s is then 22, the value is shifted
    // by 1 and the half unit by 0.
    const int s = std::max(0, 1 - e);
    const TLimbs value = ShiftedLeft(Times(significand, p), e + s);
    const TLimbs halfUnit = ShiftedLeft(p, e - 1 + s);
    return Compare(Distance(value, ShiftedLeft(q, s)), halfUnit) <= 0;
}

void ExpectSameBits(Extended actual, TExtendedBits expected, const std::string& what)
{
    const TExtendedBits bits = BitsOf(actual);
    EXPECT_EQ(bits.Significand, expected.Significand) << what;
    EXPECT_EQ(bits.SignExponent, expected.SignExponent) << what;
}

}  // namespace

// The three tables step by 1, 32 and 512 in the exponent and end at 10^31, 10^480 and 10^4608.
TEST(PowersOfTenTest, EveryEntryIsTheNearestExtendedValue)
{
    for (int n = 0; n < 32; ++n)
        ExpectSameBits(PowersOfTenLow[n], NearestExtendedPowerOfTen(n), "10^" + std::to_string(n));
    for (int k = 0; k < 16; ++k)
        ExpectSameBits(PowersOfTenMid[k], NearestExtendedPowerOfTen(32 * k), "10^" + std::to_string(32 * k));
    for (int k = 0; k < 10; ++k)
        ExpectSameBits(PowersOfTenHigh[k], NearestExtendedPowerOfTen(512 * k), "10^" + std::to_string(512 * k));
}

// Entry k holds 10^(32 * (k + kPowersOfTenWideFirst)), so 10^0 is at index -kPowersOfTenWideFirst.
// The top bit of High must be set, as otherwise a unit of the last bit would be larger than it
// need be and the half-unit bound weaker.
TEST(PowersOfTenTest, EveryWideEntryIsNormalisedAndWithinHalfAUnitOfItsPower)
{
    for (int k = 0; k < 310; ++k) {
        const int n = 32 * (k + kPowersOfTenWideFirst);
        EXPECT_TRUE(PowersOfTenWide[k].High >> 63) << "10^" << n;
        EXPECT_TRUE(WithinHalfAUnit(PowersOfTenWide[k], n)) << "10^" << n;
    }
    // The check itself: one unit off in the last bit is more than half a unit away.
    TWidePower off = PowersOfTenWide[-kPowersOfTenWideFirst + 1];
    // 10^32 needs 107 bits and is exact in 128, so one unit more is a full unit away.
    ++off.Low;
    EXPECT_FALSE(WithinHalfAUnit(off, 32));
    off = PowersOfTenWide[0];
    --off.Low;
    EXPECT_FALSE(WithinHalfAUnit(off, 32 * kPowersOfTenWideFirst));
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
