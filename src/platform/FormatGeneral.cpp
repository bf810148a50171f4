#include "platform/FormatGeneral.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/PowersOfTen.h"
#include "platform/WideInteger.h"

namespace {

constexpr int kGeneralDigits = 15;

// Decimal exponents (of the first significant digit) that keep plain notation.
constexpr int kPlainMinExponent = -4;
constexpr int kPlainMaxExponent = kGeneralDigits - 1;

// A digit count, never negative, as a byte count.
std::size_t Bytes(int count)
{
    return static_cast<std::size_t>(count);
}

// Lays out count significant digits (no trailing zeros) whose first digit has the given
// decimal exponent.
std::string LayOutGeneral(bool negative, const char* digits, int count, int exponent)
{
    char buffer[48];
    char* out = buffer;
    if (negative)
        *out++ = '-';
    if (exponent >= kPlainMinExponent && exponent <= kPlainMaxExponent) {
        if (exponent < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int i = -exponent - 1; i > 0; --i)
                *out++ = '0';
            std::memcpy(out, digits, Bytes(count));
            out += count;
        } else {
            const int integerDigits = exponent + 1;
            if (count <= integerDigits) {
                std::memcpy(out, digits, Bytes(count));
                out += count;
                for (int i = integerDigits - count; i > 0; --i)
                    *out++ = '0';
            } else {
                std::memcpy(out, digits, Bytes(integerDigits));
                out += integerDigits;
                *out++ = '.';
                std::memcpy(out, digits + integerDigits, Bytes(count - integerDigits));
                out += count - integerDigits;
            }
        }
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, Bytes(count - 1));
            out += count - 1;
        }
        *out++ = 'E';
        unsigned magnitude = static_cast<unsigned>(exponent);
        if (exponent < 0) {
            *out++ = '-';
            magnitude = 0u - magnitude;
        }
        char reversed[8];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (n > 0)
            *out++ = reversed[--n];
    }
    return std::string(buffer, static_cast<std::size_t>(out - buffer));
}

// glibc rounds the exact binary value correctly (ties to even); LC_NUMERIC stays "C", so the
// point is '.'. Kept for the values the exact fast path leaves alone.
std::string FormatGeneralByPrintf(Extended x)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kGeneralDigits - 1, x);

    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[kGeneralDigits];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return LayOutGeneral(negative, digits, count, exponent);
}

// 10^0 .. 10^31, exact.
constexpr std::array<TWidePower, 32> MakeSmallWidePowers()
{
    std::array<TWidePower, 32> powers{};
    TUInt128 n = 1;
    for (int a = 0; a < 32; ++a, n *= 10) {
        int shift = 0;
        while (((n << shift) >> 127) == 0)
            ++shift;
        const TUInt128 normalised = n << shift;
        powers[static_cast<std::size_t>(a)] = {normalised.High(), normalised.Low(), -shift};
    }
    return powers;
}

constexpr std::array<TWidePower, 32> kSmallWidePowers = MakeSmallWidePowers();

// 10^s for -4928 <= s <= 4991 to a relative error below 2^-126: an exact small power times a
// rounded large one of PowersOfTenWide, the product truncated to 128 bits.
TWidePower WidePowerOfTen(int s)
{
    const TWidePower& large = PowersOfTenWide[(s >> 5) - kPowersOfTenWideFirst];
    const int a = s & 31;
    if (a == 0)
        return large;
    const TWidePower& small = kSmallWidePowers[static_cast<std::size_t>(a)];
    const TWideProduct ll = MultiplyWide(small.Low, large.Low);
    const TWideProduct lh = MultiplyWide(small.Low, large.High);
    const TWideProduct hl = MultiplyWide(small.High, large.Low);
    const TWideProduct hh = MultiplyWide(small.High, large.High);
    const TUInt128 middle = TUInt128(ll.High) + lh.Low + hl.Low;
    TUInt128 top = TUInt128(hh) + lh.High + hl.High + middle.High();
    int exponent = small.Exponent + large.Exponent + 128;
    if ((top >> 127) == 0) {
        top = (top << 1) | (middle.Low() >> 63);
        --exponent;
    }
    return {top.High(), top.Low(), exponent};
}

constexpr uint64_t kTenToTheFourteen = 100000000000000ULL;
constexpr uint64_t kTenToTheFifteen = 1000000000000000ULL;

// The 15 significant digits of a positive finite x rounded to nearest, as an integer in
// [10^14, 10^15), and the decimal exponent of the first. y = x * 10^(14 - exponent) is formed
// from a 128-bit power of ten, so its error stays below 2^-71 in units of the last digit; the
// top 64 bits of its fraction then decide the rounding unless they lie within 2^-56 of one half
// (exact ties among them), which leaves the value to printf. False also for the unnormal and
// pseudo-denormal encodings.
bool FastGeneralDigits(Extended x, uint64_t& digits, int& exponent)
{
    uint64_t m;
    uint16_t signExponent;
    std::memcpy(&m, &x, 8);
    std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    const int biased = signExponent & 0x7FFF;
    int e;  // x = m * 2^e, m normalised
    if (biased == 0) {
        if (m >> 63)
            return false;
        const int z = __builtin_clzll(m);
        m <<= z;
        e = -16445 - z;
    } else {
        if (!(m >> 63))
            return false;
        e = biased - 16383 - 63;
    }
    // floor(log10(2^(e + 63))): exact over the whole range; may be one below x's exponent.
    int k = static_cast<int>((static_cast<int64_t>(e + 63) * 1292913986LL) >> 32);
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        const TWidePower p = WidePowerOfTen(kGeneralDigits - 1 - k);
        const TWideProduct low = MultiplyWide(m, p.Low);
        const TUInt128 upper = TUInt128(MultiplyWide(m, p.High)) + low.High;
        const uint64_t q2 = upper.High();
        const uint64_t q1 = upper.Low();
        // y = (q2:q1:q0) * 2^-t with y below 2^54 and the product at least 2^190: 9 <= r <= 17.
        const int r = -(e + p.Exponent) - 128;
        if (r < 1 || r > 63)
            return false;
        const uint64_t whole = q2 >> r;
        if (whole >= kTenToTheFifteen)
            continue;
        const uint64_t fraction = (q2 << (64 - r)) | (q1 >> r);
        constexpr uint64_t kHalf = 1ULL << 63;
        constexpr uint64_t kMargin = 1ULL << 8;
        if (fraction >= kHalf - kMargin && fraction <= kHalf + kMargin)
            return false;
        digits = whole + (fraction > kHalf);
        if (digits < kTenToTheFourteen)
            return false;
        if (digits == kTenToTheFifteen) {
            digits = kTenToTheFourteen;
            ++k;
        }
        exponent = k;
        return true;
    }
    return false;
}

constexpr std::array<char, 200> MakeDigitPairs()
{
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr std::array<char, 200> kDigitPairs = MakeDigitPairs();

// v below 10^8 as exactly eight digits.
void WriteEightDigits(char* out, uint32_t v)
{
    const uint32_t high = v / 10000;
    const uint32_t low = v % 10000;
    std::memcpy(out, &kDigitPairs[2 * (high / 100)], 2);
    std::memcpy(out + 2, &kDigitPairs[2 * (high % 100)], 2);
    std::memcpy(out + 4, &kDigitPairs[2 * (low / 100)], 2);
    std::memcpy(out + 6, &kDigitPairs[2 * (low % 100)], 2);
}

}  // namespace

std::string FormatGeneral(Extended x)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return std::signbit(x) ? "-0" : "0";

    const bool negative = std::signbit(x);
    uint64_t value;
    int exponent;
    if (!FastGeneralDigits(negative ? -x : x, value, exponent))
        return FormatGeneralByPrintf(x);
    // 16 digit places, the first a zero, filled two at a time in independent halves.
    char places[16];
    WriteEightDigits(places, static_cast<uint32_t>(value / 100000000));
    WriteEightDigits(places + 8, static_cast<uint32_t>(value % 100000000));
    const char* digits = places + 1;
    int count = kGeneralDigits;
    while (digits[count - 1] == '0')
        --count;
    return LayOutGeneral(negative, digits, count, exponent);
}
