/*
 * Converts text to a 32-bit integer by position and registers the routine. It measures the text,
 * skips spaces, settles sign and prefix, then enters one of three loops: hexadecimal, decimal
 * without '-' or decimal with '-'. The loops share the position i and the accumulated bits v, but
 * each has its own limit test and its own failure values.
 */
#include "candidates/ValTUMUnit.h"

#include "challenges/ValHexDigits.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeUnit.h"

#include <cstring>

namespace {

inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool IsHexPrefixLetter(char c)
{
    return c == 'x' || c == 'X';
}

// A first digit of 8 or more: the value will need the top bit once it has eight digits.
inline bool HasTopBit(char c)
{
    return c == '8' || c == '9' || (HexDigitValue(c) >= 10);
}

}  // namespace

int32_t ValLong_TUM_GEN_1_a(const char* S, int32_t& Code)
{
    // Holds for null and empty texts; each later exit sets Code anew.
    Code = 1;
    const int32_t length = S == nullptr ? 0 : static_cast<int32_t>(std::strlen(S));
    if (length == 0)
        return 0;
    // Positions run from 1 to length; at(i) is the character at position i.
    auto at = [S](int32_t i) { return S[i - 1]; };

    int32_t i = 1;
    while (i <= length && at(i) == ' ')
        ++i;
    if (i > length) {
        Code = i;
        return 0;
    }

    bool negative = false;
    bool hexadecimal = false;
    const char c = at(i);
    if (c == '$' || IsHexPrefixLetter(c)) {
        hexadecimal = true;
        i += 1;
    } else if (c == '0') {
        // Without a prefix letter the 0 stays in place for the decimal loop, so "0" succeeds.
        if (i < length && IsHexPrefixLetter(at(i + 1))) {
            hexadecimal = true;
            i += 2;
        }
    } else if (c == '+' || c == '-') {
        if (i >= length) {
            Code = 2;  // a lone sign, wherever it stands
            return 0;
        }
        // i is below length, so at(i + 1) lies in the text and at(i + 2) is at worst the
        // terminator.
        const char d = at(i + 1);
        if (d == '$' || IsHexPrefixLetter(d)) {
            hexadecimal = true;
            i += 1;
        } else if (d == '0' && IsHexPrefixLetter(at(i + 2))) {
            hexadecimal = true;
            // With the step over the sign below, i lands on the first digit: for "-0x1F" it goes
            // from 1 to 4.
            i += 2;
        }
        i += 1;  // the sign itself
        negative = c == '-';
    }

    // 32 bits, read as signed in the limit tests.
    uint32_t v = 0;
    if (hexadecimal) {
        // The overflow test judges by this digit even if it is a leading zero, so "$0FFFFFFFF"
        // stops at position 10.
        const int32_t first = i;
        if (i > length) {
            Code = i;
            return 0;
        }
        while (i <= length) {
            const char current = at(i);
            // Seven digits starting with 8 to F already exceed this limit; a smaller first digit
            // leaves room for an eighth, as in "$7FFFFFFF".
            if (static_cast<int32_t>(v) > 0x07FFFFFF) {
                // Eight digits taken: whether the value may go on depends on the first digit.
                if (!HasTopBit(at(first))) {
                    Code = i;
                    return static_cast<int32_t>(v);
                }
                // Only one more character may follow the seven digits. For "$FFFFFFFFF" i is 9 and
                // length 10, so Code is 10 and the value 0x0FFFFFFF.
                if (i < length) {
                    Code = i + 1;
                    return static_cast<int32_t>(v);
                }
                // The factor 16 shifts bit 31 out again: "$FFFFFFFF" goes from 0x0FFFFFFF through
                // 0x8FFFFFFF to 0xFFFFFFFF, which is -1.
                v -= 0x80000000u;
                const int digit = HexDigitValue(current);
                if (digit >= 0)
                    v = v * 16 + static_cast<uint32_t>(digit);
                Code = 0;
                return static_cast<int32_t>(negative ? 0u - v : v);
            }
            const int digit = HexDigitValue(current);
            if (digit < 0) {
                Code = i;
                return static_cast<int32_t>(v);
            }
            v = v * 16 + static_cast<uint32_t>(digit);
            ++i;
        }
        Code = 0;
        return static_cast<int32_t>(negative ? 0u - v : v);
    }

    constexpr int32_t kLimit = 214748364;
    if (!negative) {
        for (; i <= length; ++i) {
            const char current = at(i);
            // Tested before the digit is added, so v never passes 2147483647: "2147483648" stops
            // with Code 10 and value 214748364.
            if (static_cast<int32_t>(v) > kLimit || (v == kLimit && (current == '8' || current == '9'))) {
                Code = i;
                return static_cast<int32_t>(v);
            }
            if (!IsDecimalDigit(current)) {
                Code = i;
                return static_cast<int32_t>(v);
            }
            v = v * 10 + static_cast<uint32_t>(current - '0');
        }
        Code = 0;
        return static_cast<int32_t>(v);
    }

    // Compares the whole text; after leading spaces the same number goes through the loop, where a
    // final 8 passes the limit test.
    if (std::strcmp(S, "-2147483648") == 0) {
        Code = 0;
        return INT32_MIN;
    }
    for (; i <= length; ++i) {
        const char current = at(i);
        // A value that has wrapped past 2^31 reads as negative and is let through.
        if (static_cast<int32_t>(v) > kLimit || (v == kLimit && current == '9')) {
            // The limit exit returns v without its sign, while a stray character below gives the
            // negated value: "-12x" is -12 with Code 4.
            Code = i;
            return static_cast<int32_t>(v);
        }
        if (!IsDecimalDigit(current)) {
            Code = i;
            return static_cast<int32_t>(0u - v);
        }
        v = v * 10 + static_cast<uint32_t>(current - '0');
    }
    Code = 0;
    // Unsigned negation is defined for 2^31 too and yields INT32_MIN.
    return static_cast<int32_t>(0u - v);
}

void InitializeValTUMUnit()
{
    ValLongChallenge()->RegisterFunction(
        MakeChallengeFunction("ValLong_TUM_GEN_1_a", "", reinterpret_cast<TCodePointer>(&ValLong_TUM_GEN_1_a), 0, 4));
}
