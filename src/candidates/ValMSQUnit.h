// Marit Solberg Quist's ValInt64 routine, as submitted.
#pragma once

#include "challenges/ValContract.h"

#include <cstdint>

// Differs from the reference in three kinds of text: a leading 'x' or 'X' without '0' is no
// prefix; a decimal text that goes on after reaching 2^63 keeps accumulating modulo 2^64; and a
// negative decimal text whose magnitude ends above 2^63 returns the magnitude without sign.
int64_t ValInt64_MSQ_GEN_1_a(const char* S, int32_t& Code);

// Registers the routine with the ValInt64 challenge.
void InitializeValMSQUnit();
