// A ValLong routine written plainly from the validator tables, with switches for the faults
// that the tests plant in it. It reads its text up to the terminator and nothing else, unless a
// fault says otherwise.
#pragma once

#include <cstdint>

#include "challenges/ValHexDigits.h"

struct TValLongQuirks {
    bool AcceptTrailingBlank = false;  // "12 " converts whole
    bool ReadByteBeforeText = false;  // touches S[-1]
    bool ReadPastTerminator = false;  // touches the eight bytes after the terminator
    bool ZeroLengthIsNumber = false;  // a pointer to a zero byte converts to 0 with Code 0
    bool NullIsNumber = false;  // the null text converts to 0 with Code 0
    // Where no digit follows the blanks, sign and prefix ("", " ", "+", "-", "$"): touches the
    // byte after the terminator, or returns 1 in place of 0.
    bool PeekPastTerminatorWithoutDigits = false;
    bool OneWithoutDigits = false;
    // A hexadecimal number of exactly three digits comes out one too large.
    bool HexThreeDigitsOneTooLarge = false;
};

// Inlined so that the conforming form is compiled without the fault switches.
[[gnu::always_inline]] inline int32_t ParseValLong(const char* S, int32_t& Code, const TValLongQuirks& quirks)
{
    if (!S) {
        Code = quirks.NullIsNumber ? 0 : 1;
        return 0;
    }
    if (quirks.ReadByteBeforeText) {
        const volatile char* before = S - 1;
        (void)*before;
    }
    if (quirks.ReadPastTerminator) {
        int32_t length = 0;
        while (S[length] != '\0')
            ++length;
        const volatile char* after = S + length + 1;
        for (int i = 0; i < 8; ++i)
            (void)after[i];
    }
    if (quirks.ZeroLengthIsNumber && S[0] == '\0') {
        Code = 0;
        return 0;
    }

    int32_t i = 0;
    while (S[i] == ' ')
        ++i;
    bool negative = false;
    if (S[i] == '-') {
        negative = true;
        ++i;
    } else if (S[i] == '+') {
        ++i;
    }
    // A failure returns the partial value with its sign, wrapped to 32 bits.
    uint32_t a = 0;
    auto result = [&] { return static_cast<int32_t>(negative ? 0u - a : a); };

    bool hex = false;
    if (S[i] == '$' || S[i] == 'x' || S[i] == 'X') {
        hex = true;
        i += 1;
    } else if (S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (S[i] == '\0') {
        if (quirks.PeekPastTerminatorWithoutDigits) {
            const volatile char* after = S + i + 1;
            (void)*after;
        }
        Code = i + 1;
        return quirks.OneWithoutDigits ? 1 : 0;
    }
    if (hex) {
        const int32_t firstHexDigit = i;
        for (; S[i] != '\0'; ++i) {
            const int digit = HexDigitValue(S[i]);
            if (digit < 0 || a > 0x0FFFFFFFu) {
                Code = i + 1;
                return result();
            }
            a = a * 16 + static_cast<uint32_t>(digit);
        }
        Code = 0;
        if (quirks.HexThreeDigitsOneTooLarge && i - firstHexDigit == 3)
            ++a;
        return result();
    }
    const int32_t firstDigit = i;
    for (; S[i] != '\0'; ++i) {
        if (quirks.AcceptTrailingBlank && i > firstDigit && S[i] == ' ' && S[i + 1] == '\0')
            break;
        if (S[i] < '0' || S[i] > '9' || a > 214748364u) {
            Code = i + 1;
            return result();
        }
        a = a * 10 + static_cast<uint32_t>(S[i] - '0');
    }
    // At most 2147483649 here; out of range fails at the last digit.
    if (a > (negative ? 2147483648u : 2147483647u)) {
        Code = i;
        return result();
    }
    Code = 0;
    return result();
}

inline int32_t ConformingValLong(const char* S, int32_t& Code)
{
    return ParseValLong(S, Code, {});
}
