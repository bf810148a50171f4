// The reference conversions the contest sets out to replace, registered as ordinary candidates
// "ValLong (RTL)", "ValInt64 (RTL)" and "ValExt (RTL)". They read the text once, up to and
// including its terminator, allocate nothing and consult no locale.
#pragma once

#include "challenges/ValContract.h"

#include <cstdint>

int32_t ReferenceValLong(const char* S, int32_t& Code);
int64_t ReferenceValInt64(const char* S, int32_t& Code);
// Throws EOverflow("Floating point overflow") when a product exceeds the extended range.
long double ReferenceValExt(const char* S, int32_t& Code);

// V times ten to the power E, by at most three rounded factors of the power tables (low,
// middle, high); E >= 5120 gives +infinity and E <= -5120 gives +0 whatever V is.
long double ScaleByPowerOfTen(long double V, int32_t E);

// Registers the three reference routines with their challenges.
void InitializeValRTLUnit();
