// The full 128-bit product of two 64-bit numbers, for exact arithmetic wider than a word; the
// compiler's 128-bit type where it has one (not on 32-bit targets), else four 32-bit products.
#pragma once

#include <cstdint>

struct TWideProduct {
    uint64_t High;
    uint64_t Low;
};

constexpr TWideProduct MultiplyWidePortable(uint64_t a, uint64_t b)
{
    const uint64_t aLow = a & 0xFFFFFFFFu;
    const uint64_t aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu;
    const uint64_t bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow;
    const uint64_t lowHigh = aLow * bHigh;
    const uint64_t highLow = aHigh * bLow;
    const uint64_t highHigh = aHigh * bHigh;
    // The middle column with the carry out of the low word; no sum here can overflow 64 bits.
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

constexpr TWideProduct MultiplyWide(uint64_t a, uint64_t b)
{
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
#else
    return MultiplyWidePortable(a, b);
#endif
}
