// The exact ValExt model's rounding of a decimal number to the extended format without arbitrary
// precision wherever 64- and 128-bit arithmetic decides it, with the same result as MPFR's: the
// number exactly in 256 bits where it fits, otherwise an interval around it from its first 38
// digits and a 128-bit power of ten; an exact comparison decides where that interval holds a
// rounding midpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "challenges/ValExtModel.h"

// The decimal number [-]0.D * 10^Point, D its significant digits (the first and the last not 0),
// held as two pieces of a text so that nothing is copied: D is Head followed by Tail.
struct TDecimalValue {
    bool Negative = false;
    std::string_view Head;
    std::string_view Tail;
    int64_t Point = 0;

    std::size_t DigitCount() const { return Head.size() + Tail.size(); }
    char Digit(std::size_t i) const { return i < Head.size() ? Head[i] : Tail[i - Head.size()]; }
};

// The magnitude of the number compared exactly with (2 * half + 1) * 2^(exponent - 1): negative,
// zero or positive as it is below, at or above.
using TExactComparison = int (*)(const TDecimalValue& value, uint64_t half, int32_t exponent);

// That comparison digit by digit against the midpoint's exact decimal expansion
// (ValDecimalExpansion), which costs a pass over its digits, not arithmetic on the whole numbers.
int CompareDecimalWithMidpoint(const TDecimalValue& value, uint64_t half, int32_t exponent);

// The extended value nearest to the number, ties to even, with denormals, Overflow and
// AboveLargest as RoundDecimalToExtended gives them; compare is asked where the number lies too
// near a midpoint (or the largest value) for the interval to tell. Nothing where neither decides,
// which leaves the number to MPFR. path says which step decided.
std::optional<TExactExtended> RoundDecimalFast(const TDecimalValue& value, TExactComparison compare,
                                               TExtRoundingPath& path);
