/*
 * A faulty ValLong candidate, kept to show what the memory probes catch: its digit loop
 * fetches the next character before it has seen that the current one ends the text, so it
 * reads the byte after the terminator. Every table validator passes; the probe that puts the
 * text's terminator on the last byte of a page before an inaccessible one fails it with
 * "Accessed Page after End of PChar".
 *
 *   cc -O2 -shared -fPIC -I include -o val_long_faulty.so examples/candidates/val_long_faulty.c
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

static int32_t val_long_read_ahead(const char* s, int32_t* code)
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

    /* The fault: "next" is loaded one step early, and once c is the terminator, next is the
       byte after it. Read through volatile, so that the compiler keeps the early load instead
       of moving it behind the test of c. */
    const volatile char* text = s;
    char c = text[i];
    char next = text[i + 1];
    for (; c != '\0'; ++i, c = next, next = text[i + 1]) {
        if (hex) {
            const int digit = hex_digit(c);
            if (digit < 0 || a > 0x0FFFFFFFu)
                break;
            a = a * 16 + (uint32_t)digit;
        } else {
            if (c < '0' || c > '9' || a > 214748364u)
                break;
            a = a * 10 + (uint32_t)(c - '0');
        }
    }
    if (c == '\0' && !hex && a > (negative ? 2147483648u : 2147483647u)) {
        *code = i;
        return (int32_t)(negative ? 0u - a : a);
    }
    *code = c == '\0' ? 0 : i + 1;
    return (int32_t)(negative ? 0u - a : a);
}

static const zentak_candidate candidates[] = {
    {"ValLong", "ValLong_EXA_GEN_1_b", "reads the byte after the terminator", (void (*)(void))val_long_read_ahead,
     "Generic", "Example Author"},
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
