/*
 * A ValLong candidate in plain C: one pass over the text, no tables, no tricks.
 *
 *   cc -O2 -shared -fPIC -I include -o val_long_example.so examples/candidates/val_long_example.c
 */
#include <stddef.h>
#include <stdint.h>

#include "zentak/candidate.h"

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static int32_t val_long(const char* s, int32_t* code)
{
    if (s == NULL) {
        *code = 1;
        return 0;
    }
    int32_t i = 0;
    while (s[i] == ' ')
        ++i;
    int negative = 0;
    if (s[i] == '-') {
        negative = 1;
        ++i;
    } else if (s[i] == '+') {
        ++i;
    }

    /* Accumulated unsigned, so that a failure can hand back the partial value wrapped. */
    uint32_t a = 0;
    int hex = 0;
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
        hex = 1;
        i += 1;
    } else if (s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = 1;
        i += 2;
    }
    if (s[i] == '\0') {
        *code = i + 1;
        return 0;
    }

    if (hex) {
        for (; s[i] != '\0'; ++i) {
            const int digit = hex_digit(s[i]);
            /* Above 0x0FFFFFFF another digit would push bits out of the 32. */
            if (digit < 0 || a > 0x0FFFFFFFu)
                break;
            a = a * 16 + (uint32_t)digit;
        }
    } else {
        for (; s[i] != '\0'; ++i) {
            /* Above 214748364 a tenth digit no longer fits; at or below it, the sum fits in
               32 unsigned bits and the range is checked once at the end. */
            if (s[i] < '0' || s[i] > '9' || a > 214748364u)
                break;
            a = a * 10 + (uint32_t)(s[i] - '0');
        }
        if (s[i] == '\0' && a > (negative ? 2147483648u : 2147483647u)) {
            /* Out of range: the last digit is the one at fault. */
            *code = i;
            return (int32_t)(negative ? 0u - a : a);
        }
    }
    *code = s[i] == '\0' ? 0 : i + 1;
    return (int32_t)(negative ? 0u - a : a);
}

static const zentak_candidate candidates[] = {
    {"ValLong", "ValLong_EXA_GEN_1_a", "plain C, one pass", (void (*)(void))val_long, "Generic", "Example Author"},
};

int zentak_candidate_abi(void)
{
    return ZENTAK_CANDIDATE_ABI;
}

const zentak_candidate* zentak_candidates(int* count)
{
    *count = (int)(sizeof candidates / sizeof candidates[0]);
    return candidates;
}
