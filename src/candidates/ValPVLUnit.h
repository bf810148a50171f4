// Petra Vinsky Lorne's routines for all three subchallenges, each in a portable form (GEN) and a
// form written for speed (IA32). Each behaves exactly as submitted, departures from the
// reference conversion included; validation decides which departures count.
#pragma once

#include "challenges/ValContract.h"

#include <cstdint>

// Decimal digits stop at a signed limit, so values of 2^31 and more go on accumulating.
int32_t ValLong_PVL_GEN_8_a(const char* S, int32_t& Code);
// As the GEN form, but the decimal limit is unsigned and stopping there does not step back.
int32_t ValLong_PVL_IA32_8_a(const char* S, int32_t& Code);

// Gives the reference result on every text.
int64_t ValInt64_PVL_GEN_8_a(const char* S, int32_t& Code);
// As the reference, except that a text without '-' that reaches 2^63 or 2^63 + 1 and has a
// further digit stops at that digit.
int64_t ValInt64_PVL_IA32_8_a(const char* S, int32_t& Code);

// Scales by RaiseToIntegerPower(10, E); throws EOverflow("Floating point overflow") for every
// |E| above 4932, also when the digits are zero, and where a digit step or the product overflows.
long double ValExt_PVL_GEN_8_a(const char* S, int32_t& Code);
// Scales like the reference; throws EOverflow exactly where the reference does.
long double ValExt_PVL_IA32_8_a(const char* S, int32_t& Code);

// Base to the power n by repeated squaring, one rounding per product; a negative n takes the
// reciprocal at the end. Throws EOverflow when a product overflows.
long double RaiseToIntegerPower(long double Base, int32_t n);

// Registers the six routines: ValLong GEN, IA32, ValInt64 GEN, IA32, ValExt GEN, IA32.
void InitializeValPVLUnit();
