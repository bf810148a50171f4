// The one step of the exact ValExt model that needs arbitrary precision: a decimal number
// rounded once to the extended format. MPFR does it; a build without MPFR (Windows) has no
// exact model of ValExt, which HasExactValExtModel says.
#pragma once

#include <string>

#include "challenges/ValExtModel.h"

// The decimal text "[-]0.<digits>e<K>" rounded once to 64 bits in the extended range, ties to
// even, with denormals.
TExactExtended RoundDecimalToExtended(const std::string& decimal);

bool HasExactValExtModel();
