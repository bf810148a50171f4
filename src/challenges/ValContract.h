// The calling form of every Val candidate: a zero-terminated text (nullptr for the empty text)
// and the error position the routine must always set (0 on success, else the 1-based position).
#pragma once

#include <cstdint>

#include "platform/ForeignCode.h"

// 80 bits in 16 bytes on x86-64, in 12 on 32-bit x86.
static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64, "long double must be x87 extended");

using TValLongFunction = int32_t (*)(const char* S, int32_t& Code);
using TValInt64Function = int64_t (*)(const char* S, int32_t& Code);
using TValExtFunction = long double (*)(const char* S, int32_t& Code);
