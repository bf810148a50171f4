// The steps of the exact ValExt model that need arbitrary precision: a decimal number rounded once
// to the extended format, and a decimal number compared exactly with a binary one. MPFR and its
// GMP do them; a build without MPFR (Windows) has no exact model of ValExt, which
// HasExactValExtModel says.
#pragma once

#include <cstdint>
#include <string>

#include "challenges/ValExtFastRounding.h"
#include "challenges/ValExtModel.h"

// The decimal text "[-]0.<digits>e<K>" rounded once to 64 bits in the extended range, ties to
// even, with denormals.
TExactExtended RoundDecimalToExtended(const std::string& decimal);

// The magnitude of the number compared exactly with (2 * half + 1) * 2^(exponent - 1), the
// comparison RoundDecimalFast asks for.
int CompareDecimalWithBinary(const TDecimalValue& value, uint64_t half, int32_t exponent);

bool HasExactValExtModel();
