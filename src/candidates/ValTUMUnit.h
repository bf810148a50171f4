// Torben Ulvik Mossberg's ValLong routine, as submitted.
#pragma once

#include "challenges/ValContract.h"

#include <cstdint>

// Works on the measured length of the text. Differs from the reference in hexadecimal texts of
// eight or more significant digits, at the decimal limits, in the position of an empty prefix
// or a lone sign, and in the sign of some failure results.
int32_t ValLong_TUM_GEN_1_a(const char* S, int32_t& Code);

// Registers the routine with the ValLong challenge.
void InitializeValTUMUnit();
