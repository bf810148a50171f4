#include "platform/ExtendedUnit.h"

#include "platform/Exceptions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Exact significand and binary exponent of each power, generated with exact integer arithmetic
// and rounded to nearest even; constant-initialised, so they are valid before any start-up code.
const Extended PowersOfTenLow[32] = {
    0x8000000000000000p-63L,  // 10^0
    0xA000000000000000p-60L,  // 10^1
    0xC800000000000000p-57L,  // 10^2
    0xFA00000000000000p-54L,  // 10^3
    0x9C40000000000000p-50L,  // 10^4
    0xC350000000000000p-47L,  // 10^5
    0xF424000000000000p-44L,  // 10^6
    0x9896800000000000p-40L,  // 10^7
    0xBEBC200000000000p-37L,  // 10^8
    0xEE6B280000000000p-34L,  // 10^9
    0x9502F90000000000p-30L,  // 10^10
    0xBA43B74000000000p-27L,  // 10^11
    0xE8D4A51000000000p-24L,  // 10^12
    0x9184E72A00000000p-20L,  // 10^13
    0xB5E620F480000000p-17L,  // 10^14
    0xE35FA931A0000000p-14L,  // 10^15
    0x8E1BC9BF04000000p-10L,  // 10^16
    0xB1A2BC2EC5000000p-7L,  // 10^17
    0xDE0B6B3A76400000p-4L,  // 10^18
    0x8AC7230489E80000p0L,  // 10^19
    0xAD78EBC5AC620000p3L,  // 10^20
    0xD8D726B7177A8000p6L,  // 10^21
    0x878678326EAC9000p10L,  // 10^22
    0xA968163F0A57B400p13L,  // 10^23
    0xD3C21BCECCEDA100p16L,  // 10^24
    0x84595161401484A0p20L,  // 10^25
    0xA56FA5B99019A5C8p23L,  // 10^26
    0xCECB8F27F4200F3Ap26L,  // 10^27
    0x813F3978F8940984p30L,  // 10^28
    0xA18F07D736B90BE5p33L,  // 10^29
    0xC9F2C9CD04674EDFp36L,  // 10^30
    0xFC6F7C4045812296p39L,  // 10^31
};

const Extended PowersOfTenMid[16] = {
    0x8000000000000000p-63L,  // 10^0
    0x9DC5ADA82B70B59Ep43L,  // 10^32
    0xC2781F49FFCFA6D5p149L,  // 10^64
    0xEFB3AB16C59B14A3p255L,  // 10^96
    0x93BA47C980E98CE0p362L,  // 10^128
    0xB616A12B7FE617AAp468L,  // 10^160
    0xE070F78D3927556Bp574L,  // 10^192
    0x8A5296FFE33CC930p681L,  // 10^224
    0xAA7EEBFB9DF9DE8Ep787L,  // 10^256
    0xD226FC195C6A2F8Cp893L,  // 10^288
    0x81842F29F2CCE376p1000L,  // 10^320
    0x9FA42700DB900AD2p1106L,  // 10^352
    0xC4C5E310AEF8AA17p1212L,  // 10^384
    0xF28A9C07E9B09C59p1318L,  // 10^416
    0x957A4AE1EBF7F3D4p1425L,  // 10^448
    0xB83ED8DC0795A262p1531L,  // 10^480
};

const Extended PowersOfTenHigh[10] = {
    0x8000000000000000p-63L,  // 10^0
    0xE319A0AEA60E91C7p1637L,  // 10^512
    0xC976758681750C17p3338L,  // 10^1024
    0xB2B8353B3993A7E4p5039L,  // 10^1536
    0x9E8B3B5DC53D5DE5p6740L,  // 10^2048
    0x8CA554C020A1F0A6p8441L,  // 10^2560
    0xF9895D25D88B5A8Bp10141L,  // 10^3072
    0xDD5DC8A2BF27F3F8p11842L,  // 10^3584
    0xC46052028A20979Bp13543L,  // 10^4096
    0xAE3511626ED559F0p15244L,  // 10^4608
};

namespace ExtendedDetail {

Extended CheckSpecialResult(TExtOp op, Extended a, Extended b, Extended result)
{
    if (std::isnan(result)) {
        if (std::isnan(a) || std::isnan(b))
            return result;
        throw EInvalidOp("Invalid floating point operation");
    }
    if (!std::isfinite(a) || !std::isfinite(b))
        return result;
    if (op == TExtOp::Div && b == 0)
        throw EFloatZeroDivide("Floating point division by zero");
    throw EOverflow(kFloatingPointOverflow);
}

}  // namespace ExtendedDetail

namespace {

constexpr int kGeneralDigits = 15;

// Decimal exponents (of the first significant digit) that keep plain notation.
constexpr int kPlainMinExponent = -4;
constexpr int kPlainMaxExponent = kGeneralDigits - 1;

}  // namespace

std::string FormatGeneral(Extended x)
{
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return std::signbit(x) ? "-0" : "0";

    // glibc rounds the exact binary value correctly; LC_NUMERIC stays "C", so the point is '.'.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kGeneralDigits - 1, x);

    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[kGeneralDigits];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1);
    while (count > 1 && digits[count - 1] == '0')
        --count;

    std::string text;
    text.reserve(32);
    if (negative)
        text += '-';
    if (exponent >= kPlainMinExponent && exponent <= kPlainMaxExponent) {
        if (exponent < 0) {
            text += "0.";
            text.append(-exponent - 1, '0');
            text.append(digits, count);
        } else {
            const int integerDigits = exponent + 1;
            if (count <= integerDigits) {
                text.append(digits, count);
                text.append(integerDigits - count, '0');
            } else {
                text.append(digits, integerDigits);
                text += '.';
                text.append(digits + integerDigits, count - integerDigits);
            }
        }
    } else {
        text += digits[0];
        if (count > 1) {
            text += '.';
            text.append(digits + 1, count - 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    }
    return text;
}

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
    uint16_t cw = static_cast<uint16_t>((ReadControlWord() & ~kControlWordMask) | kControlWord);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

bool CheckExtendedEnvironment()
{
    return (ReadControlWord() & kControlWordMask) == kControlWord;
}
