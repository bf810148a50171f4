// Powers of ten in extended precision, for scaling a converted significand by its exponent.
#pragma once

#include "platform/Extended.h"

// Each entry is the extended value nearest the power of ten (ties to even).
extern const Extended PowersOfTenLow[32];  // 10^0 .. 10^31
extern const Extended PowersOfTenMid[16];  // [k] = 10^(32k), k = 1..15; [0] = 1
extern const Extended PowersOfTenHigh[10];  // [k] = 10^(512k), k = 1..9; [0] = 1
