// Powers of ten in extended precision, for scaling a converted significand by its exponent, and
// in 128 bits, for finding the decimal digits of an extended value.
#pragma once

#include <cstdint>

#include "platform/Extended.h"

// Each entry is the extended value nearest the power of ten (ties to even).
extern const Extended PowersOfTenLow[32];  // 10^0 .. 10^31
extern const Extended PowersOfTenMid[16];  // [k] = 10^(32k), k = 1..15; [0] = 1
extern const Extended PowersOfTenHigh[10];  // [k] = 10^(512k), k = 1..9; [0] = 1

// A power of ten as (High:Low) * 2^Exponent, the 128-bit significand with its top bit set.
struct TWidePower {
    uint64_t High;
    uint64_t Low;
    int32_t Exponent;
};

// [j - kPowersOfTenWideFirst] = 10^(32j) for j = -154 .. 155, the significand rounded to nearest
// from the exact value: relative error at most 2^-128.
inline constexpr int kPowersOfTenWideFirst = -154;
extern const TWidePower PowersOfTenWide[310];
