#include "candidates/ValPVLUnit.h"

#include "candidates/ValRTLUnit.h"
#include "challenges/ValHexDigits.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/ExtendedUnit.h"

#include <type_traits>

namespace {

using Byte = unsigned char;

inline const Byte* Bytes(const char* S)
{
    return reinterpret_cast<const Byte*>(S);
}
inline int32_t PositionOf(const char* S, const Byte* p)
{
    return static_cast<int32_t>(p - Bytes(S) + 1);
}
inline bool IsDecimalDigit(uint32_t c)
{
    return c - '0' <= 9;
}

// Each routine starts on a cache line of its own, so that its loops sit the same way in every
// program that links it: placement alone moved these timings by a third.
#define ZENTAK_ROUTINE_ALIGNMENT [[gnu::aligned(64)]]

constexpr uint32_t kLongDecimalLimit = 214748364;  // above it a tenth digit leaves 32 bits
constexpr uint32_t kLongHexLimit = 0x0FFFFFFF;  // eight significant digits taken
constexpr uint64_t kInt64DecimalLimit = 0x0CCCCCCCCCCCCCCC;
constexpr uint64_t kInt64HexLimit = 0x0FFFFFFFFFFFFFFF;
constexpr uint64_t kInt64SignBit = 0x8000000000000000;
// While the low word is at or below these, one more step stays below 2^31 in 32 bits.
constexpr uint32_t kDecimalFastLimit = 0x0CCCCCC3;
constexpr uint32_t kHexFastLimit = 0x07FFFFF0;

}  // namespace

ZENTAK_ROUTINE_ALIGNMENT int32_t ValLong_PVL_GEN_8_a(const char* S, int32_t& Code)
{
    Code = 0;
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const Byte* p = Bytes(S);
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    bool digitTaken = false;
    bool hexadecimal = false;
    if (*p == '$') {
        hexadecimal = true;
        ++p;
    } else {
        if (*p == '0') {
            digitTaken = true;
            ++p;
        }
        if ((*p | 32) == 'x') {
            hexadecimal = true;
            ++p;
        }
    }

    uint32_t v = 0;
    if (hexadecimal) {
        digitTaken = false;
        for (int digit; (digit = HexDigitValue(*p)) >= 0 && v <= kLongHexLimit; ++p) {
            v = v * 16 + static_cast<uint32_t>(digit);
            digitTaken = true;
        }
    } else {
        // The limit is compared as signed: 2147483648 and 2147483649 read as negative and let
        // further digits through, which then wrap.
        for (; IsDecimalDigit(*p) && static_cast<int32_t>(v) <= static_cast<int32_t>(kLongDecimalLimit); ++p) {
            v = v * 10 + (*p - '0');
            digitTaken = true;
        }
        if (static_cast<int32_t>(v) < 0 && !(v == 0x80000000u && negative)) {
            --p;
            digitTaken = false;
        }
    }
    if (negative)
        v = 0u - v;
    if (!digitTaken || *p != '\0')
        Code = PositionOf(S, p);
    return static_cast<int32_t>(v);
}

ZENTAK_ROUTINE_ALIGNMENT int32_t ValLong_PVL_IA32_8_a(const char* S, int32_t& Code)
{
    if (S == nullptr) [[unlikely]] {
        Code = 1;
        return 0;
    }
    const Byte* p = Bytes(S);
    uint32_t c = *p;
    while (c == ' ')
        c = *++p;
    uint32_t sign = 0;  // top bit set for '-'
    uint32_t noDigit = 0xFF;  // 0 once a digit was taken
    uint32_t v = 0;

    // Only '0', the signs, '$', controls and bytes of 128 and above need the prefix tests.
    if (static_cast<int8_t>(c) <= '0') {
        if (c == '+' || c == '-') {
            sign = 44 - c;  // +1 or -1
            c = *++p;
        }
        if (c == '$')
            goto hexadecimal;
        if (c == '0') {
            noDigit = 0;
            c = *++p;
        }
    }
    if ((c & 0x87) == 0 && (c | 32) == 'x')
        goto hexadecimal;

    if (c - '0' <= 9) {
        noDigit = 0;
        // Nine digits cannot pass the limit, so they need no test; unrolled, each digit position
        // has its own end-of-text branch, which the predictor learns per position.
#pragma GCC unroll 9
        for (int taken = 0; taken < 9; ++taken) {
            const uint32_t digit = c - '0';
            if (digit > 9)
                goto finish;
            v = v * 10 + digit;
            c = *++p;
        }
        for (uint32_t digit; (digit = c - '0') <= 9; c = *++p) {
            if (v > kLongDecimalLimit)
                goto finish;
            v = v * 10 + digit;
        }
    }
    // Only 2147483648 and 2147483649 get here at or above 2^31; the former is the most
    // negative value when the sign says so.
    if (v >= 0x80000000u && !(v == 0x80000000u && static_cast<int32_t>(sign) < 0)) [[unlikely]] {
        --p;
        noDigit = 0xFF;
    }
    goto finish;

hexadecimal:
    noDigit = 0xFF;
    c = *++p;
    if (HexDigitOrFF(c) <= 15) {
        noDigit = 0;
        // Eight digits cannot pass the limit; unrolled like the decimal digits.
#pragma GCC unroll 8
        for (int taken = 0; taken < 8; ++taken) {
            const uint32_t digit = HexDigitOrFF(c);
            if (digit > 15)
                goto finish;
            v = v * 16 + digit;
            c = *++p;
        }
        for (uint32_t digit; (digit = HexDigitOrFF(c)) <= 15 && v <= kLongHexLimit; c = *++p)
            v = v * 16 + digit;
    }

finish:
    const uint32_t mask = static_cast<uint32_t>(static_cast<int32_t>(sign) >> 31);
    // The terminator minus '0' is 0xD0; any other character, or no digit, gives something else.
    const bool converted = (((c - '0') & 0xFF) | noDigit) == 0xD0;
    Code = converted ? 0 : PositionOf(S, p);
    return static_cast<int32_t>((v ^ mask) - mask);
}

ZENTAK_ROUTINE_ALIGNMENT int64_t ValInt64_PVL_GEN_8_a(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const Byte* p = Bytes(S);
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    bool digitTaken = false;
    bool hexadecimal = false;
    if (*p == '$') {
        hexadecimal = true;
        ++p;
    } else {
        if (*p == '0') {
            digitTaken = true;
            ++p;
        }
        if ((*p | 32) == 'x') {
            hexadecimal = true;
            ++p;
        }
    }

    uint64_t v = 0;
    int digit;
    if (hexadecimal) {
        digitTaken = false;
        uint32_t low = 0;
        for (; (digit = HexDigitValue(*p)) >= 0 && low < kHexFastLimit; ++p) {
            low = low * 16 + static_cast<uint32_t>(digit);
            digitTaken = true;
        }
        v = low;
        for (; (digit = HexDigitValue(*p)) >= 0 && v <= kInt64HexLimit; ++p) {
            v = v * 16 + static_cast<uint64_t>(digit);
            digitTaken = true;
        }
        if (negative)
            v = 0 - v;
    } else {
        uint32_t low = 0;
        for (; IsDecimalDigit(*p) && low < kDecimalFastLimit; ++p) {
            low = low * 10 + (*p - '0');
            digitTaken = true;
        }
        v = low;
        for (; IsDecimalDigit(*p) && v <= kInt64DecimalLimit; ++p) {
            v = 2 * v + 8 * v + (*p - '0');
            digitTaken = true;
        }
        // A magnitude that ended above the range points back at the digit that overflowed.
        if (v >= kInt64SignBit && !(negative && v == kInt64SignBit)) {
            if (negative)
                v = 0 - v;
            Code = PositionOf(S, p) - 1;
            return static_cast<int64_t>(v);
        }
        if (negative)
            v = 0 - v;
    }
    Code = digitTaken && *p == '\0' ? 0 : PositionOf(S, p);
    return static_cast<int64_t>(v);
}

ZENTAK_ROUTINE_ALIGNMENT int64_t ValInt64_PVL_IA32_8_a(const char* S, int32_t& Code)
{
    if (S == nullptr) [[unlikely]] {
        Code = 1;
        return 0;
    }
    const Byte* p = Bytes(S);
    uint32_t c = *p;
    while (c == ' ')
        c = *++p;
    uint32_t sign = 0;  // top bit set for '-'
    uint32_t noDigit = 0xFF;  // 0 once a digit was taken
    uint64_t v = 0;

    if (static_cast<int8_t>(c) <= '0') {
        if (c == '+' || c == '-') {
            sign = 44 - c;
            c = *++p;
        }
        if (c == '$')
            goto hexadecimal;
        if (c == '0') {
            noDigit = 0;
            c = *++p;
        }
    }
    if ((c & 0x87) == 0 && (c | 32) == 'x')
        goto hexadecimal;

    {
        if (c - '0' > 9)
            goto finish;
        noDigit = 0;
        // The first nine digits in 32 bits and without the limit test, unrolled as in the
        // 32-bit form; then 64 bits.
        uint32_t low = 0;
#pragma GCC unroll 9
        for (int taken = 0; taken < 9; ++taken) {
            const uint32_t digit = c - '0';
            if (digit > 9) {
                v = low;
                goto finish;
            }
            low = low * 10 + digit;
            c = *++p;
        }
        v = low;
        for (uint32_t digit; (digit = c - '0') <= 9; c = *++p) {
            if (v > kInt64DecimalLimit)
                goto finish;
            v = 2 * v + 8 * v + digit;
        }
        if (v >= kInt64SignBit && !(v == kInt64SignBit && static_cast<int32_t>(sign) < 0)) [[unlikely]] {
            --p;
            noDigit = 0xFF;
        }
        goto finish;
    }

hexadecimal:
    noDigit = 0xFF;
    for (;;) {
        c = *++p;
        const uint32_t digit = HexDigitOrFF(c);
        if (digit > 15 || v > kInt64HexLimit)
            break;
        v = v * 16 + digit;
        noDigit = 0;
    }

finish:
    const uint64_t mask = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(sign)) >> 63);
    const bool converted = (((c - '0') & 0xFF) | noDigit) == 0xD0;
    Code = converted ? 0 : PositionOf(S, p);
    return static_cast<int64_t>((v ^ mask) - mask);
}

long double RaiseToIntegerPower(long double Base, int32_t n)
{
    Extended r = 1.0L;
    if (n == 0)
        return r;
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    Extended x = Base;
    for (;;) {
        const bool bit = (m & 1) != 0;
        m >>= 1;
        if (bit)
            r = ExtMul(r, x);
        if (m == 0)
            break;
        x = ExtMul(x, x);
    }
    if (n < 0)
        r = ExtDiv(1.0L, r);
    return r;
}

ZENTAK_ROUTINE_ALIGNMENT long double ValExt_PVL_GEN_8_a(const char* S, int32_t& Code)
{
    Code = 0;
    if (S == nullptr) {
        Code = 1;
        return 0.0L;
    }
    // The digit step uses single-precision constants; both are exact in every format.
    constexpr float kTen = 10.0f;
    constexpr float kCodeOfZero = 48.0f;

    // p is one past the last character read, so p - S is that character's position.
    const Byte* p = Bytes(S);
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    Extended v = 0.0L;
    bool digitTaken = false;
    int32_t fractionDigits = 0;
    int32_t positionBack = 0;

    // Three roundings per digit: times ten, plus the character code, minus the code of '0'.
    auto digitStep = [&](uint32_t c) {
        v = ExtMul(v, kTen);
        v = ExtAdd(v, static_cast<Extended>(c));
        v = ExtSub(v, kCodeOfZero);
    };

    uint32_t c = *p++;
    for (; IsDecimalDigit(c); c = *p++) {
        digitStep(c);
        digitTaken = true;
    }
    if (c == '.') {
        for (c = *p++; IsDecimalDigit(c); c = *p++) {
            digitStep(c);
            --fractionDigits;
            digitTaken = true;
        }
        if (!digitTaken && c == '\0')
            positionBack = 1;  // a lone point is reported at the point
    }

    uint32_t exponent = 0;
    if ((c | 32) == 'e') {
        digitTaken = false;
        bool exponentNegative = false;
        if (*p == '+' || *p == '-') {
            exponentNegative = *p == '-';
            ++p;
        }
        for (c = *p++; IsDecimalDigit(c); c = *p++) {
            exponent = exponent * 10 + (c - '0');
            digitTaken = true;
        }
        if (exponentNegative)
            exponent = 0 - exponent;
    }

    const int32_t e = static_cast<int32_t>(static_cast<uint32_t>(fractionDigits) + exponent);
    if (e != 0)
        v = ExtMul(v, RaiseToIntegerPower(10.0L, e));
    if (negative)
        v = -v;
    if (!digitTaken || c != '\0')
        Code = static_cast<int32_t>(p - Bytes(S)) - positionBack;
    return v;
}

namespace {

// Digits of the fast float form. V * 10 + digit is exact while the value stays an integer below
// 2^63, so the common texts run in a 64-bit integer and meet the x87 only once, at the end; a
// text with more digits than that is converted again from its start with rounded extended
// steps, which give the same bits for the exact part.
struct TExactDigits {
    static constexpr uint64_t kLimit = (0x7FFFFFFFFFFFFFFF - 9) / 10;
    uint64_t Integer = 0;
    bool Add(uint32_t digit)
    {
        if (Integer > kLimit) [[unlikely]]
            return false;
        Integer = Integer * 10 + digit;
        return true;
    }
    Extended Value() const { return static_cast<Extended>(static_cast<int64_t>(Integer)); }
};

struct TRoundedDigits {
    Extended V = 0.0L;
    bool Add(uint32_t digit)
    {
        constexpr double kTen = 10.0;
        V = ExtAdd(ExtMul(V, kTen), static_cast<Extended>(digit));
        return true;
    }
    Extended Value() const { return V; }
};

template <class TDigits>
long double ConvertExtFast(const char* S, int32_t& Code);

// Out of line, so that the common path keeps no extended value alive.
[[gnu::noinline]] long double ConvertExtRounded(const char* S, int32_t& Code)
{
    return ConvertExtFast<TRoundedDigits>(S, Code);
}

template <class TDigits>
inline long double ConvertExtFast(const char* S, int32_t& Code)
{
    constexpr bool kRounded = std::is_same_v<TDigits, TRoundedDigits>;
    const Byte* p = Bytes(S);
    uint32_t c = *p;
    while (c == ' ')
        c = *++p;
    bool negative = false;
    if (static_cast<int8_t>(c) < '0') {
        if (c == '-') {
            negative = true;
            c = *++p;
        } else if (c == '+') {
            c = *++p;
        }
        if (c == '\0') {
            Code = PositionOf(S, p);
            return negative ? -0.0L : 0.0L;
        }
    }

    TDigits digits;
    bool integerDigit = false;  // digits of the integer part only
    int32_t fractionDigits = 0;
    int32_t e = 0;
    uint32_t digit;
    Extended v;

    for (; (digit = c - '0') <= 9; c = *++p) {
        if (!digits.Add(digit)) {
            if constexpr (!kRounded)
                return ConvertExtRounded(S, Code);
        }
        integerDigit = true;
    }
    if (c == '\0')
        goto success;

    if (c == '.') {
        if (p[1] == '\0') {
            if (integerDigit)
                goto success;
            goto failure;
        }
        for (c = *++p; (digit = c - '0') <= 9; c = *++p) {
            if (!digits.Add(digit)) {
                if constexpr (!kRounded)
                    return ConvertExtRounded(S, Code);
            }
            --fractionDigits;
        }
        if (c == '\0') {
            e = fractionDigits;
            goto success;
        }
    }

    if ((((c - '0') | 32) & 0xFF) == 0x35) {  // 'e' or 'E'
        c = *++p;
        bool exponentNegative = false;
        if (c == '-') {
            exponentNegative = true;
            c = *++p;
        } else if (c == '+') {
            c = *++p;
        }
        if ((digit = c - '0') > 9)
            goto failure;
        uint32_t x = 0;
        do {
            x = x * 10 + digit;
            c = *++p;
        } while ((digit = c - '0') <= 9);
        if (c != '\0')
            goto failure;
        if (exponentNegative)
            x = 0 - x;
        // The whole fraction count takes part, however many digits there were.
        e = static_cast<int32_t>(static_cast<uint32_t>(fractionDigits) + x);
        goto success;
    }

failure:
    // The value read so far, unscaled, with its sign.
    v = digits.Value();
    Code = PositionOf(S, p);
    return negative ? -v : v;

success:
    v = digits.Value();
    // One factor of the low table is the whole scaling below 32; the rest takes all three.
    if (e == 0) {
    } else if (static_cast<uint32_t>(e) < 32) {
        v = ExtMul(v, PowersOfTenLow[e]);
    } else if (0u - static_cast<uint32_t>(e) < 32) {
        // Negated in unsigned arithmetic: -e itself would overflow for the lowest exponent.
        v = ExtDiv(v, PowersOfTenLow[0u - static_cast<uint32_t>(e)]);
    } else {
        v = ScaleByPowerOfTen(v, e);
    }
    Code = 0;
    return negative ? -v : v;
}

}  // namespace

ZENTAK_ROUTINE_ALIGNMENT long double ValExt_PVL_IA32_8_a(const char* S, int32_t& Code)
{
    if (S == nullptr) [[unlikely]] {
        Code = 1;
        return 0.0L;
    }
    return ConvertExtFast<TExactDigits>(S, Code);
}

void InitializeValPVLUnit()
{
    constexpr uint8_t kGeneric = 0;
    constexpr uint8_t kIA32 = 1;
    constexpr uint8_t kAuthor = 6;
    ValLongChallenge()->RegisterFunction(MakeChallengeFunction(
        "ValLong_PVL_GEN_8_a", "", reinterpret_cast<TCodePointer>(&ValLong_PVL_GEN_8_a), kGeneric, kAuthor));
    ValLongChallenge()->RegisterFunction(MakeChallengeFunction(
        "ValLong_PVL_IA32_8_a", "", reinterpret_cast<TCodePointer>(&ValLong_PVL_IA32_8_a), kIA32, kAuthor));
    ValInt64Challenge()->RegisterFunction(MakeChallengeFunction(
        "ValInt64_PVL_GEN_8_a", "", reinterpret_cast<TCodePointer>(&ValInt64_PVL_GEN_8_a), kGeneric, kAuthor));
    ValInt64Challenge()->RegisterFunction(MakeChallengeFunction(
        "ValInt64_PVL_IA32_8_a", "", reinterpret_cast<TCodePointer>(&ValInt64_PVL_IA32_8_a), kIA32, kAuthor));
    ValExtChallenge()->RegisterFunction(MakeChallengeFunction(
        "ValExt_PVL_GEN_8_a", "", reinterpret_cast<TCodePointer>(&ValExt_PVL_GEN_8_a), kGeneric, kAuthor));
    ValExtChallenge()->RegisterFunction(MakeChallengeFunction(
        "ValExt_PVL_IA32_8_a", "", reinterpret_cast<TCodePointer>(&ValExt_PVL_IA32_8_a), kIA32, kAuthor));
}
