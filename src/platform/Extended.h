// The 80-bit x87 extended type that every ValExt result and power of ten is held in.
#pragma once

using Extended = long double;
static_assert(__LDBL_MANT_DIG__ == 64, "Extended must be the x87 80-bit format");
