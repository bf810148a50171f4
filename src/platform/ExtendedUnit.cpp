/*
 * Reads and loads the floating-point control registers through inline assembly, and decides after
 * a masked operation whether its special result calls for an exception. ReadFloatEnvironment,
 * taken before and after other code runs, supplies both sides for DescribeFloatEnvironmentChange
 * and the values for RestoreFloatEnvironment.
 */
#include "platform/ExtendedUnit.h"

#include "platform/Exceptions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ExtendedDetail {

Extended CheckSpecialResult(TExtOp op, Extended a, Extended b, Extended result)
{
    if (std::isnan(result)) {
        // A NaN from operands that are not NaN is an invalid operation, such as 0/0 or infinity
        // minus infinity. This test comes before the one for infinite operands, which would let
        // the second case pass.
        if (std::isnan(a) || std::isnan(b))
            return result;
        throw EInvalidOp("Invalid floating point operation");
    }
    if (!std::isfinite(a) || !std::isfinite(b))
        return result;
    // Both operands are finite here, so an infinite result comes from a zero divisor, as in 5/0,
    // or from an overflow.
    if (op == TExtOp::Div && b == 0)
        throw EFloatZeroDivide("Floating point division by zero");
    throw EOverflow(kFloatingPointOverflow);
}

}  // namespace ExtendedDetail

namespace {

// Exception masks (bits 0-5), precision control 64-bit (bits 8-9 = 11), rounding to nearest
// (bits 10-11 = 00).
constexpr uint16_t kControlWordMask = 0x0F3F;
constexpr uint16_t kControlWord = 0x033F;

uint16_t ReadControlWord()
{
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

}  // namespace

void SetExtendedEnvironment()
{
    // Bits outside the mask keep their value: 027F becomes 037F.
    uint16_t cw = static_cast<uint16_t>((ReadControlWord() & ~kControlWordMask) | kControlWord);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

bool CheckExtendedEnvironment()
{
    return (ReadControlWord() & kControlWordMask) == kControlWord;
}

namespace {

// Bits 0-5 of MXCSR are the sticky exception flags.
constexpr uint32_t kMXCSRFlags = 0x3F;

std::string Hex4(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", value);
    return buffer;
}

}  // namespace

TFloatEnvironment ReadFloatEnvironment()
{
    TFloatEnvironment environment;
    environment.ControlWord = ReadControlWord();
    uint32_t mxcsr;
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    // Without this, ordinary arithmetic would look like a change: 1FA0 is stored as 1F80.
    environment.MXCSR = mxcsr & ~kMXCSRFlags;
    return environment;
}

void RestoreFloatEnvironment(const TFloatEnvironment& environment)
{
    uint16_t cw = environment.ControlWord;
    // Loading zeros into the flag bits is what clears the SSE flags.
    uint32_t mxcsr = environment.MXCSR & ~kMXCSRFlags;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw));
    __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
}

std::vector<std::string> DescribeFloatEnvironmentChange(const TFloatEnvironment& before, const TFloatEnvironment& after)
{
    std::vector<std::string> changes;
    if (before.ControlWord != after.ControlWord)
        changes.push_back("x87 control word left changed: " + Hex4(before.ControlWord) + " became " +
                          Hex4(after.ControlWord));
    if (before.MXCSR != after.MXCSR)
        changes.push_back("MXCSR left changed: " + Hex4(before.MXCSR) + " became " + Hex4(after.MXCSR));
    return changes;
}
