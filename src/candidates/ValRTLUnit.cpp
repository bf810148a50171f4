/*
 * Converts text to a 32-bit integer, a 64-bit integer or an extended float, and hands the three
 * routines to their challenges. Each conversion walks one pointer over leading spaces, a sign and
 * the digits; Code becomes 0 on success and otherwise a position counted from 1. The integer
 * routines differ in where they report an overflow and in whether a failure result carries the
 * sign. The float conversion gathers its digits into a whole number and leaves the power of ten to
 * ScaleByPowerOfTen.
 */
#include "candidates/ValRTLUnit.h"

#include "platform/ExtendedUnit.h"

#include "challenges/ValHexDigits.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeUnit.h"

namespace {

inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline int32_t PositionOf(const char* S, const char* p)
{
    return static_cast<int32_t>(p - S + 1);
}

// Above these the next digit could not be taken without leaving the range.
constexpr uint32_t kLongDecimalLimit = 214748364;
// 0x0FFFFFFF still takes a digit and gives at most 0xFFFFFFFF. The value is tested, not the number
// of digits, so leading zeros cost nothing.
constexpr uint32_t kLongHexLimit = 0x0FFFFFFF;
// A last digit of 8 or 9 can still carry the value to 2^63 or 2^63 + 1, so a sign test has to
// follow the decimal loop.
constexpr uint64_t kInt64DecimalLimit = 922337203685477580;
constexpr uint64_t kInt64HexLimit = 0x0FFFFFFFFFFFFFFF;

// Keeps the index into the high table at 9 or below: 5119 = 9 * 512 + 15 * 32 + 31.
constexpr int32_t kExponentLimit = 5120;

}  // namespace

int32_t ReferenceValLong(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const char* p = S;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }

    uint32_t a = 0;
    bool hexadecimal = false;
    const char c = *p;
    if (c == '$' || c == 'x' || c == 'X') {
        hexadecimal = true;
        ++p;
    } else if (c == '0') {
        const char d = p[1];
        if (d == 'x' || d == 'X') {
            hexadecimal = true;
            p += 2;
        } else if (d == '\0') {
            // A lone "0", signed or not, ends here; the decimal loop would otherwise start on the
            // terminator and reject it.
            Code = 0;
            return 0;
        } else {
            ++p;  // the leading zero adds nothing
        }
    } else if (c == '\0') {
        Code = PositionOf(S, p);
        return 0;
    }

    if (hexadecimal) {
        // The position one past the terminator is what the routine has always reported here.
        if (*p == '\0') {
            Code = PositionOf(S, p) + 1;
            return 0;
        }
        do {
            const int digit = HexDigitValue(*p);
            if (digit < 0 || a > kLongHexLimit) {
                // Failure returns the digits taken so far without the sign: "-$1G" gives 1 with
                // Code 4.
                Code = PositionOf(S, p);
                return static_cast<int32_t>(a);
            }
            a = a * 16 + static_cast<uint32_t>(digit);
            ++p;
        } while (*p != '\0');
        Code = 0;
        // Hexadecimal has no signed range check: "$FFFFFFFF" is -1 and "-$FFFFFFFF" is 1.
        return static_cast<int32_t>(negative ? 0u - a : a);
    }

    // The first character of the loop is never the terminator.
    do {
        if (!IsDecimalDigit(*p) || a > kLongDecimalLimit) {
            Code = PositionOf(S, p);
            return static_cast<int32_t>(a);
        }
        a = a * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    } while (*p != '\0');

    // a is at most 2147483649 here.
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    // The loop lets 2147483648 and 2147483649 through, so the range is settled here, with p on the
    // terminator: "2147483648" fails with Code 11, "-2147483648" passes.
    Code = a <= limit ? 0 : PositionOf(S, p);
    return static_cast<int32_t>(negative ? 0u - a : a);
}

int64_t ReferenceValInt64(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const char* p = S;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }

    // The accumulator wraps; the tests "a < 0" read it as signed.
    uint64_t a = 0;
    // Tells a bare prefix or sign from a real zero: "$" reaches the terminator without a digit and
    // fails with Code 2.
    bool anyDigit = false;
    if (*p == '$' || *p == 'x' || *p == 'X' || (*p == '0' && (p[1] == 'x' || p[1] == 'X'))) {
        p += *p == '0' ? 2 : 1;
        for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
            if (static_cast<int64_t>(a) < 0 || a > kInt64HexLimit)
                break;
            a = a * 16 + static_cast<uint64_t>(digit);
            anyDigit = true;
        }
        if (negative)
            a = 0 - a;
    } else {
        for (; IsDecimalDigit(*p); ++p) {
            if (static_cast<int64_t>(a) < 0 || a > kInt64DecimalLimit)
                break;
            a = a * 10 + static_cast<uint64_t>(*p - '0');
            anyDigit = true;
        }
        // Negation has to precede the sign test below. 2^63 negated is itself, so
        // "-9223372036854775808" passes, while the same digits without '-' step back to Code 19.
        // Zero is exempt because "-0" has no negative value.
        if (negative)
            a = 0 - a;
        // A sign that disagrees with the text points back at the digit that overflowed.
        if (a != 0 && (static_cast<int64_t>(a) < 0) != negative)
            --p;
    }
    // Unlike in ReferenceValLong, a failure result keeps its sign: "-12x" gives -12 with Code 4.
    Code = anyDigit && *p == '\0' ? 0 : PositionOf(S, p);
    return static_cast<int64_t>(a);
}

// Splits |E| into a remainder below 32, a multiple of 32 and a multiple of 512: 1000 = 8 + 15 * 32
// + 1 * 512. Each factor rounds, so another order or merged factors could change the last bits of
// the result.
long double ScaleByPowerOfTen(long double V, int32_t E)
{
    if (E == 0)
        return V;
    if (E > 0) {
        if (E >= kExponentLimit)
            return __builtin_infl();
        V = ExtMul(V, PowersOfTenLow[E % 32]);
        const int32_t e1 = E / 32;
        if (e1 == 0)
            return V;
        if (e1 % 16 != 0)
            V = ExtMul(V, PowersOfTenMid[e1 % 16]);
        const int32_t e2 = e1 / 16;
        if (e2 != 0)
            V = ExtMul(V, PowersOfTenHigh[e2]);
        return V;
    }
    if (E <= -kExponentLimit)  // also the most negative exponent, whose negation does not exist
        return 0.0L;
    const int32_t m = -E;
    // Divides by positive powers, since negative powers of ten have no exact binary form.
    V = ExtDiv(V, PowersOfTenLow[m % 32]);
    const int32_t e1 = m / 32;
    if (e1 == 0)
        return V;
    if (e1 % 16 != 0)
        V = ExtDiv(V, PowersOfTenMid[e1 % 16]);
    const int32_t e2 = e1 / 16;
    if (e2 != 0)
        V = ExtDiv(V, PowersOfTenHigh[e2]);
    return V;
}

long double ReferenceValExt(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0.0L;
    }
    const char* p = S;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (*p == '\0') {
        Code = PositionOf(S, p);
        return 0.0L;
    }

    // The digit step multiplies by the double constant 10.0.
    constexpr double kTen = 10.0;
    Extended v = 0.0L;
    // Counts downward so that it can be added to the exponent as it stands: "1.25e3" gives v = 125
    // and 3 - 2 = 1, hence 1250.
    int32_t fractionDigits = 0;
    int32_t exponent = 0;

    for (; IsDecimalDigit(*p); ++p)
        v = ExtAdd(ExtMul(v, kTen), static_cast<Extended>(*p - '0'));
    if (*p == '\0')
        goto success;

    if (*p == '.') {
        ++p;
        // The point needs no digit on either side: "5." is 5 and "." is 0, both with Code 0.
        if (*p == '\0')
            goto success;
        for (; IsDecimalDigit(*p); ++p) {
            v = ExtAdd(ExtMul(v, kTen), static_cast<Extended>(*p - '0'));
            --fractionDigits;
        }
        if (*p == '\0') {
            exponent = fractionDigits;
            goto success;
        }
    }

    // A character other than 'e' or 'E' runs on into the failure label.
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool exponentNegative = false;
        if (*p == '-') {
            exponentNegative = true;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        // At least one exponent digit is required: "1e" fails with Code 3, "1e+" with Code 4.
        if (!IsDecimalDigit(*p))
            goto failure;
        // Wraps in 32 bits, as the routine always has.
        uint32_t x = 0;
        for (; *p != '\0'; ++p) {
            if (!IsDecimalDigit(*p))
                goto failure;
            x = x * 10 + static_cast<uint32_t>(*p - '0');
        }
        if (exponentNegative)
            x = 0 - x;
        // Only the low 8 bits of the fraction count take part (signed): 129 fraction digits
        // count as +127.
        const int8_t fraction8 = static_cast<int8_t>(static_cast<uint8_t>(fractionDigits));
        exponent = static_cast<int32_t>(x + static_cast<uint32_t>(static_cast<int32_t>(fraction8)));
        goto success;
    }

failure:
    // The value read so far, unscaled and without its sign.
    Code = PositionOf(S, p);
    // "-1.5x" gives 15 with Code 5.
    return v;

success:
    v = ScaleByPowerOfTen(v, exponent);
    Code = 0;
    return negative ? -v : v;
}

void InitializeValRTLUnit()
{
    // The cast drops the signature, so a caller must cast the address back to the routine's own
    // function type before calling it.
    ValLongChallenge()->RegisterFunction(
        MakeChallengeFunction("ValLong (RTL)", "", reinterpret_cast<TCodePointer>(&ReferenceValLong), 1, 0));
    ValInt64Challenge()->RegisterFunction(
        MakeChallengeFunction("ValInt64 (RTL)", "", reinterpret_cast<TCodePointer>(&ReferenceValInt64), 1, 0));
    ValExtChallenge()->RegisterFunction(
        MakeChallengeFunction("ValExt (RTL)", "", reinterpret_cast<TCodePointer>(&ReferenceValExt), 1, 0));
}
