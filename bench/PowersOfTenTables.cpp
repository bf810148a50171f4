// Derives the power-of-ten tables from exact integer arithmetic and prints them as they stand in
// src/platform/PowersOfTen.cpp: the extended tables (64 significand bits) and the 128-bit table.
// Each power 10^n, or 1 / 10^n, is held exactly as a big integer (or as the quotient of a long
// division carried to two bits past the significand) and rounded once to nearest, ties to even.
//
// Usage: PowersOfTenTables
// Exit code 1 when a compiled table differs from the derived one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/PowersOfTen.h"
#include "platform/WideInteger.h"

namespace {

// A non-negative integer in 32-bit words, least significant first.
class TBigInteger {
public:
    explicit TBigInteger(uint32_t value) : FWords{value} {}

    void MultiplyBy(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t& word : FWords) {
            const uint64_t product = static_cast<uint64_t>(word) * factor + carry;
            word = static_cast<uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            FWords.push_back(static_cast<uint32_t>(carry));
    }

    void Double() { MultiplyBy(2); }

    int BitLength() const
    {
        const uint32_t top = FWords.back();
        return 32 * static_cast<int>(FWords.size() - 1) + (top == 0 ? 0 : 32 - __builtin_clz(top));
    }

    bool Bit(int index) const { return (FWords[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1u; }

    // True when any bit below index is set.
    bool AnyBitBelow(int index) const
    {
        for (int i = 0; i < index; ++i)
            if (Bit(i))
                return true;
        return false;
    }

    int Compare(const TBigInteger& other) const
    {
        const std::size_t size = std::max(FWords.size(), other.FWords.size());
        for (std::size_t i = size; i-- > 0;) {
            const uint32_t a = i < FWords.size() ? FWords[i] : 0;
            const uint32_t b = i < other.FWords.size() ? other.FWords[i] : 0;
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }

    // Requires other <= *this.
    void Subtract(const TBigInteger& other)
    {
        int64_t borrow = 0;
        for (std::size_t i = 0; i < FWords.size(); ++i) {
            int64_t difference = static_cast<int64_t>(FWords[i]) - borrow -
                (i < other.FWords.size() ? static_cast<int64_t>(other.FWords[i]) : 0);
            borrow = difference < 0;
            if (difference < 0)
                difference += int64_t{1} << 32;
            FWords[i] = static_cast<uint32_t>(difference);
        }
        while (FWords.size() > 1 && FWords.back() == 0)
            FWords.pop_back();
    }

private:
    std::vector<uint32_t> FWords;
};

TBigInteger PowerOfTen(int n)
{
    TBigInteger power(1);
    for (int i = 0; i < n; ++i)
        power.MultiplyBy(10);
    return power;
}

// Significand * 2^Exponent, the significand of Bits bits (64 or 128) with its top bit set.
struct TRounded {
    TUInt128 Significand = 0;
    int Exponent = 0;
};

// Rounds the significand up when the discarded part is above one half, or exactly one half and
// the significand is odd; a carry out of the top bit moves the exponent.
void RoundUp(TRounded& r, int bits, bool above, bool half)
{
    if (above || (half && (r.Significand.Low() & 1))) {
        ++r.Significand;
        if (bits < 128 ? (r.Significand >> bits) != 0 : r.Significand == 0) {
            r.Significand = TUInt128(1) << (bits - 1);
            ++r.Exponent;
        }
    }
}

// 10^n for n >= 0: its top bits, rounded on the bits below them.
TRounded RoundPower(int n, int bits)
{
    const TBigInteger power = PowerOfTen(n);
    const int length = power.BitLength();
    TRounded r;
    if (length <= bits) {
        for (int i = length - 1; i >= 0; --i)
            r.Significand = (r.Significand << 1) | power.Bit(i);
        r.Significand <<= bits - length;
        r.Exponent = length - bits;
        return r;
    }
    const int low = length - bits;
    for (int i = length - 1; i >= low; --i)
        r.Significand = (r.Significand << 1) | power.Bit(i);
    r.Exponent = low;
    const bool half = power.Bit(low - 1);
    RoundUp(r, bits, half && power.AnyBitBelow(low - 1), half && !power.AnyBitBelow(low - 1));
    return r;
}

// 10^-n for n >= 1: with D = 10^n of L bits, 2^(L-1) < D < 2^L, so 2^(L-1+bits) / D lies in
// [2^(bits-1), 2^bits); its quotient bits come from a long division, the remainder rounds.
TRounded RoundReciprocal(int n, int bits)
{
    const TBigInteger divisor = PowerOfTen(n);
    const int length = divisor.BitLength();
    TBigInteger remainder(1);
    for (int i = 0; i < length - 1; ++i)
        remainder.Double();
    TRounded r;
    for (int i = 0; i < bits; ++i) {
        remainder.Double();
        const bool bit = remainder.Compare(divisor) >= 0;
        if (bit)
            remainder.Subtract(divisor);
        r.Significand = (r.Significand << 1) | static_cast<unsigned>(bit);
    }
    r.Exponent = -(length - 1 + bits);
    remainder.Double();
    const int against = remainder.Compare(divisor);
    RoundUp(r, bits, against > 0, against == 0);
    return r;
}

TRounded Round(int n, int bits)
{
    return n >= 0 ? RoundPower(n, bits) : RoundReciprocal(-n, bits);
}

uint64_t High(const TRounded& r)
{
    return r.Significand.High();
}
uint64_t Low(const TRounded& r)
{
    return r.Significand.Low();
}

// Prints one extended table and tells whether the compiled one holds the same values.
bool PrintExtendedTable(const char* name, const Extended* compiled, int count, int step)
{
    bool same = true;
    std::printf("const Extended %s[%d] = {\n", name, count);
    for (int k = 0; k < count; ++k) {
        const TRounded r = Round(k * step, 64);
        std::printf("    0x%016llXp%dL,  // 10^%d\n", static_cast<unsigned long long>(Low(r)), r.Exponent, k * step);
        const Extended derived = __builtin_ldexpl(static_cast<Extended>(Low(r)), r.Exponent);
        if (std::memcmp(&derived, &compiled[k], 10) != 0) {
            std::fprintf(stderr, "%s[%d] differs from the derived value\n", name, k);
            same = false;
        }
    }
    std::printf("};\n\n");
    return same;
}

// Prints the 128-bit table, 10^(32j) for j from kPowersOfTenWideFirst on, and tells whether the
// compiled one holds the same values.
bool PrintWideTable()
{
    constexpr int count = static_cast<int>(sizeof PowersOfTenWide / sizeof PowersOfTenWide[0]);
    bool same = true;
    std::printf("const TWidePower PowersOfTenWide[%d] = {\n", count);
    for (int k = 0; k < count; ++k) {
        const int n = 32 * (k + kPowersOfTenWideFirst);
        const TRounded r = Round(n, 128);
        std::printf("    {0x%016llXULL, 0x%016llXULL, %d},  // 10^%d\n", static_cast<unsigned long long>(High(r)),
                    static_cast<unsigned long long>(Low(r)), r.Exponent, n);
        const TWidePower& compiled = PowersOfTenWide[k];
        if (compiled.High != High(r) || compiled.Low != Low(r) || compiled.Exponent != r.Exponent) {
            std::fprintf(stderr, "PowersOfTenWide[%d] differs from the derived value\n", k);
            same = false;
        }
    }
    std::printf("};\n");
    return same;
}

}  // namespace

int main()
{
    bool same = PrintExtendedTable("PowersOfTenLow", PowersOfTenLow, 32, 1);
    same = PrintExtendedTable("PowersOfTenMid", PowersOfTenMid, 16, 32) && same;
    same = PrintExtendedTable("PowersOfTenHigh", PowersOfTenHigh, 10, 512) && same;

    same = PrintWideTable() && same;
    return same ? 0 : 1;
}
