// Generated texts for validating Val routines beyond the fixed tables. Text number k of a kind
// and seed is a pure function of the three, so that processes can make any chunk of the
// sequence in any order and a seed always gives the same texts, on any library version.
#pragma once

#include <cstdint>
#include <string>

enum class TValTextKind : uint8_t { ValLong, ValInt64, ValExt };

// The families the texts are drawn from; which one text k belongs to depends on k alone.
enum class TValTextFamily : uint8_t {
    RandomInteger,  // decimal and hexadecimal, signs, blanks, leading zeros, up to 40 digits
    Boundary,  // 2^31, 2^32, 2^63, 2^64, 10^9, 10^10, 10^18, 10^19 and neighbours within 4;
               // for ValExt also the limits of the extended range and their neighbours
    RandomFloat,  // digits, decimal point and exponent across the whole range (ValExt)
    ExponentEdge,  // exponents near +-4932, +-4951, +-5120 and beyond 32 bits (ValExt)
    LongDigits,  // hundreds to thousands of digits (ValExt)
    Midpoint,  // near the midpoint of two adjacent extended values (ValExt)
    Malformed,  // a valid text with one character replaced by a bad one
};

const char* ValTextFamilyName(TValTextFamily family);

struct TValText {
    std::string Text;  // never holds NUL
    TValTextFamily Family = TValTextFamily::RandomInteger;
    // Malformed texts only: the valid text they were made from and the replaced position
    // (0-based); otherwise Base is empty and Position -1.
    std::string Base;
    int32_t Position = -1;
};

TValTextFamily ValTextFamilyOf(TValTextKind kind, uint64_t k);
TValText GenerateValText(TValTextKind kind, uint64_t seed, uint64_t k);

// The exact decimal expansion of the midpoint between significand * 2^exponent and
// (significand + 1) * 2^exponent, as "0.<digits>e<point>" without trailing zeros.
std::string ExactMidpointText(uint64_t significand, int32_t exponent);
