// A ValExt candidate that meets the validator tables, for the quick and the slow validator tests.
#pragma once

#include <cstdint>

#include "candidates/ValRTLUnit.h"

// The reference conversion with the two corrections the tables demand: a lone point fails at
// the point, and a failure after '-' returns the partial value with its sign. It reads the text
// no further than the reference does, so it passes the memory probes too.
inline long double ConformingValExt(const char* S, int32_t& Code)
{
    const long double value = ReferenceValExt(S, Code);
    if (!S)
        return value;
    const char* p = S;
    while (*p == ' ')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (p[0] == '.' && p[1] == '\0') {
        Code = static_cast<int32_t>(p - S) + 1;
        return 0;
    }
    return Code != 0 && negative ? -value : value;
}
