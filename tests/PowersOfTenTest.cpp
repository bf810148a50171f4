#include <gtest/gtest.h>

#include "platform/PowersOfTen.h"
#include "support/FormatGeneralReference.h"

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
        if (carry)
            limbs.push_back(static_cast<uint32_t>(carry));
    }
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
