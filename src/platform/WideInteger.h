// An unsigned 128-bit integer in two 64-bit words, for exact arithmetic a little wider than a
// word on every target (32-bit compilers have no 128-bit type). It wraps modulo 2^128 as the
// built-in unsigned types do; quotients take a divisor of at most 32 bits, which is all its
// users need (decimal digits, bisection).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/WideMultiply.h"

class TUInt128 {
public:
    constexpr TUInt128() = default;
    // Implicit, like a widening between built-in integers.
    constexpr TUInt128(uint64_t low) : FLow(low) {}
    constexpr TUInt128(uint64_t high, uint64_t low) : FHigh(high), FLow(low) {}
    constexpr explicit TUInt128(TWideProduct product) : FHigh(product.High), FLow(product.Low) {}

    constexpr uint64_t High() const { return FHigh; }
    constexpr uint64_t Low() const { return FLow; }

    friend constexpr TUInt128 operator+(TUInt128 a, TUInt128 b)
    {
        uint64_t low = 0;
        const bool carry = __builtin_add_overflow(a.FLow, b.FLow, &low);
        return {a.FHigh + b.FHigh + carry, low};
    }
    friend constexpr TUInt128 operator-(TUInt128 a, TUInt128 b)
    {
        uint64_t low = 0;
        const bool borrow = __builtin_sub_overflow(a.FLow, b.FLow, &low);
        return {a.FHigh - b.FHigh - borrow, low};
    }
    friend constexpr TUInt128 operator*(TUInt128 a, TUInt128 b)
    {
        const TWideProduct low = MultiplyWide(a.FLow, b.FLow);
        return {low.High + a.FHigh * b.FLow + a.FLow * b.FHigh, low.Low};
    }
    friend constexpr TUInt128 operator/(TUInt128 a, uint32_t divisor)
    {
        uint32_t remainder = 0;
        return Divide(a, divisor, remainder);
    }
    friend constexpr uint32_t operator%(TUInt128 a, uint32_t divisor)
    {
        uint32_t remainder = 0;
        Divide(a, divisor, remainder);
        return remainder;
    }
    friend constexpr TUInt128 operator~(TUInt128 a) { return {~a.FHigh, ~a.FLow}; }
    friend constexpr TUInt128 operator&(TUInt128 a, TUInt128 b) { return {a.FHigh & b.FHigh, a.FLow & b.FLow}; }
    friend constexpr TUInt128 operator|(TUInt128 a, TUInt128 b) { return {a.FHigh | b.FHigh, a.FLow | b.FLow}; }
    // Shifts by 0 to 127 bits.
    friend constexpr TUInt128 operator<<(TUInt128 a, int bits)
    {
        if (bits == 0)
            return a;
        if (bits >= 64)
            return {a.FLow << (bits - 64), 0};
        return {(a.FHigh << bits) | (a.FLow >> (64 - bits)), a.FLow << bits};
    }
    friend constexpr TUInt128 operator>>(TUInt128 a, int bits)
    {
        if (bits == 0)
            return a;
        if (bits >= 64)
            return {0, a.FHigh >> (bits - 64)};
        return {a.FHigh >> bits, (a.FLow >> bits) | (a.FHigh << (64 - bits))};
    }
    friend constexpr bool operator==(TUInt128 a, TUInt128 b) { return a.FHigh == b.FHigh && a.FLow == b.FLow; }
    friend constexpr bool operator!=(TUInt128 a, TUInt128 b) { return !(a == b); }
    friend constexpr bool operator<(TUInt128 a, TUInt128 b)
    {
        return a.FHigh != b.FHigh ? a.FHigh < b.FHigh : a.FLow < b.FLow;
    }
    friend constexpr bool operator>(TUInt128 a, TUInt128 b) { return b < a; }
    friend constexpr bool operator<=(TUInt128 a, TUInt128 b) { return !(b < a); }
    friend constexpr bool operator>=(TUInt128 a, TUInt128 b) { return !(a < b); }

    constexpr TUInt128& operator+=(TUInt128 b) { return *this = *this + b; }
    constexpr TUInt128& operator-=(TUInt128 b) { return *this = *this - b; }
    constexpr TUInt128& operator*=(TUInt128 b) { return *this = *this * b; }
    constexpr TUInt128& operator/=(uint32_t divisor) { return *this = *this / divisor; }
    constexpr TUInt128& operator<<=(int bits) { return *this = *this << bits; }
    constexpr TUInt128& operator>>=(int bits) { return *this = *this >> bits; }
    constexpr TUInt128& operator++() { return *this = *this + 1; }

private:
    // Long division by 32-bit digits: each step divides a remainder below the divisor, followed
    // by one digit, which fits 64 bits. Most values fit the low word alone.
    static constexpr TUInt128 Divide(TUInt128 a, uint32_t divisor, uint32_t& remainder)
    {
        if (a.FHigh == 0) {
            remainder = static_cast<uint32_t>(a.FLow % divisor);
            return a.FLow / divisor;
        }
        uint64_t rest = 0;
        uint64_t digits[4] = {a.FHigh >> 32, a.FHigh & 0xFFFFFFFFu, a.FLow >> 32, a.FLow & 0xFFFFFFFFu};
        for (uint64_t& digit : digits) {
            const uint64_t part = (rest << 32) | digit;
            digit = part / divisor;
            rest = part % divisor;
        }
        remainder = static_cast<uint32_t>(rest);
        return {(digits[0] << 32) | digits[1], (digits[2] << 32) | digits[3]};
    }

    uint64_t FHigh = 0;
    uint64_t FLow = 0;
};

// The double nearest the value (ties to even), as a conversion of a built-in integer gives it.
inline double ToDouble(TUInt128 value)
{
    if (value.High() == 0)
        return static_cast<double>(value.Low());
    // The top 64 bits, with every bit below them folded into the lowest one: a double keeps 53,
    // so that bit only breaks what would otherwise look like a tie.
    const int shift = 64 - __builtin_clzll(value.High());
    const TUInt128 top = value >> shift;
    const uint64_t below = shift == 64 ? value.Low() : value.Low() & ((uint64_t{1} << shift) - 1);
    const uint64_t significand = top.Low() | (below != 0 ? 1 : 0);
    return std::ldexp(static_cast<double>(significand), shift);
}
