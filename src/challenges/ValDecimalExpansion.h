// Exact decimal expansions of binary values. Every value * 2^power has finitely many decimal
// digits; they are found here with the powers of 2 and 5 taken from a table built once, so that
// one expansion costs a multiplication pass and a writing pass over its digits, whatever the
// power.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Significant digits D and the position P of the decimal point: the value is 0.D * 10^P. D has
// neither leading nor trailing zeros; zero has no digits and point 0.
struct TDecimalExpansion {
    std::string Digits;
    int32_t Point = 0;
};

// The exact expansion of (high * 2^64 + low) * 2^power. Powers
// within the extended range and a little beyond (|power| up to 16448) come from the table; others
// cost further passes.
TDecimalExpansion ExactDecimalExpansion(uint64_t high, uint64_t low, int32_t power);

// The exact expansion of the midpoint between significand * 2^exponent and
// (significand + 1) * 2^exponent; valid until the thread's fourth call after this one.
const TDecimalExpansion& ExactMidpointExpansion(uint64_t significand, int32_t exponent);

// The memory the table of powers holds (it is built at the first expansion).
std::size_t DecimalExpansionTableBytes();
