// 80-bit extended arithmetic: the x87 environment, one-rounding operations that turn overflow
// and invalid operations into exceptions, the power-of-ten tables and the general number format.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

using Extended = long double;
static_assert(__LDBL_MANT_DIG__ == 64, "Extended must be the x87 80-bit format");

namespace ExtendedDetail {
enum class TExtOp : char { Mul, Div, Add, Sub };
// Called only when a result is infinite or NaN: raises when the x87 would have trapped with
// exceptions unmasked (finite inputs overflowing, division by zero, invalid operation), else
// returns the result unchanged (infinities and NaNs that came in simply propagate).
Extended CheckSpecialResult(TExtOp op, Extended a, Extended b, Extended result);

inline bool IsSpecial(Extended r) { return !(__builtin_fabsl(r) <= LDBL_MAX); }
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

// Each entry is the extended value nearest the power of ten (ties to even).
extern const Extended PowersOfTenLow[32];   // 10^0 .. 10^31
extern const Extended PowersOfTenMid[16];   // [k] = 10^(32k), k = 1..15; [0] = 1
extern const Extended PowersOfTenHigh[10];  // [k] = 10^(512k), k = 1..9; [0] = 1

// General format: at most 15 significant digits rounded to nearest from the exact value, no
// trailing fraction zeros, '.' as decimal point whatever the locale. Plain notation while the
// value has at most 15 integer digits and is at least 0.0001 in magnitude, otherwise
// "d.dddE<exp>" ("1.23456789012346E17", "1.5E-20"). Zero is "0" ("-0" for negative zero);
// infinities and NaN are "INF", "-INF", "NAN".
std::string FormatGeneral(Extended x);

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
