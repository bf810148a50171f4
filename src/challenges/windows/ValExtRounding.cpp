#include "challenges/ValExtRounding.h"

#include "platform/Exceptions.h"

// MinGW-w64 has no MPFR, so this build has no exact model of ValExt: the extended validation
// says so instead of judging, and never asks for a rounding.
TExactExtended RoundDecimalToExtended(const std::string&)
{
    throw EAssertionFailed("This build has no exact model of ValExt");
}

int CompareDecimalWithBinary(const TDecimalValue&, uint64_t, int32_t)
{
    throw EAssertionFailed("This build has no exact model of ValExt");
}

bool HasExactValExtModel()
{
    return false;
}
