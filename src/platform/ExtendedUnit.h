// 80-bit extended arithmetic: the x87 environment and the one-rounding operations that turn
// overflow and invalid operations into exceptions.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Extended.h"
// Most users of extended arithmetic also scale by powers of ten and format the result.
#include "platform/FormatGeneral.h"
#include "platform/PowersOfTen.h"

namespace ExtendedDetail {
enum class TExtOp : char { Mul, Div, Add, Sub };
// Called only when a result is infinite or NaN: raises when the x87 would have trapped with
// exceptions unmasked (finite inputs overflowing, division by zero, invalid operation), else
// returns the result unchanged (infinities and NaNs that came in simply propagate).
Extended CheckSpecialResult(TExtOp op, Extended a, Extended b, Extended result);

inline bool IsSpecial(Extended r)
{
    return !(__builtin_fabsl(r) <= LDBL_MAX);
}
}  // namespace ExtendedDetail

// Each operation rounds its exact result once to 64 significand bits (round to nearest even).
// The hardware exceptions stay masked, so the result is checked afterwards: one compare on the
// hot path, the throw out of line.
inline Extended ExtMul(Extended a, Extended b)
{
    const Extended r = a * b;
    if (__builtin_expect(ExtendedDetail::IsSpecial(r), 0))
        return ExtendedDetail::CheckSpecialResult(ExtendedDetail::TExtOp::Mul, a, b, r);
    return r;
}

inline Extended ExtDiv(Extended a, Extended b)
{
    const Extended r = a / b;
    if (__builtin_expect(ExtendedDetail::IsSpecial(r), 0))
        return ExtendedDetail::CheckSpecialResult(ExtendedDetail::TExtOp::Div, a, b, r);
    return r;
}

inline Extended ExtAdd(Extended a, Extended b)
{
    const Extended r = a + b;
    if (__builtin_expect(ExtendedDetail::IsSpecial(r), 0))
        return ExtendedDetail::CheckSpecialResult(ExtendedDetail::TExtOp::Add, a, b, r);
    return r;
}

inline Extended ExtSub(Extended a, Extended b)
{
    const Extended r = a - b;
    if (__builtin_expect(ExtendedDetail::IsSpecial(r), 0))
        return ExtendedDetail::CheckSpecialResult(ExtendedDetail::TExtOp::Sub, a, b, r);
    return r;
}

// x87 control word: 64-bit precision, round to nearest, all exceptions masked.
void SetExtendedEnvironment();
// True when the x87 control word is the one SetExtendedEnvironment sets.
bool CheckExtendedEnvironment();

// The two floating-point control registers that called code can leave changed: the x87
// control word and the control bits of MXCSR (its sticky exception flags are left out, since
// ordinary arithmetic sets them).
struct TFloatEnvironment {
    uint16_t ControlWord = 0;
    uint32_t MXCSR = 0;
    bool operator==(const TFloatEnvironment&) const = default;
};

TFloatEnvironment ReadFloatEnvironment();
// Loads both registers; pending x87 and SSE exception flags are cleared first, so a newly
// masked or unmasked state cannot trap on the next instruction.
void RestoreFloatEnvironment(const TFloatEnvironment& environment);
// One text per register that differs, x87 first: "x87 control word left changed: 037F
// became 027F", "MXCSR left changed: 1F80 became 1F00". Empty when both are equal.
std::vector<std::string> DescribeFloatEnvironmentChange(const TFloatEnvironment& before,
                                                        const TFloatEnvironment& after);
