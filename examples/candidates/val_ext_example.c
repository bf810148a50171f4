/*
 * A ValExt candidate in C with long double (the x87 80-bit type): digits, an optional point
 * and fraction, an optional exponent with its sign; the digits are accumulated one at a time
 * and the result is scaled once by the power of ten.
 *
 *   cc -O2 -shared -fPIC -I include -o val_ext_example.so examples/candidates/val_ext_example.c
 */
#include <stddef.h>
#include <stdint.h>

#define ZENTAK_VALEXT
#include "zentak/candidate.h"

/* 10^(2^k), each rounded once by the compiler; products of the first five are exact. */
static const long double powers[] = {
    1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L,
};
#define LARGEST_POWER 4096u

/* Beyond these the result is infinite or zero whatever the digits were. */
#define EXPONENT_LIMIT 5120

static long double power_of_ten(uint32_t n) /* n <= LARGEST_POWER */
{
    long double r = 1.0L;
    for (int k = 0; n != 0; ++k, n >>= 1)
        if (n & 1u)
            r *= powers[k];
    return r;
}

static long double scale(long double v, int32_t e)
{
    if (e == 0)
        return v;
    if (e >= EXPONENT_LIMIT)
        return __builtin_infl();
    if (e <= -EXPONENT_LIMIT)
        return 0.0L;
    uint32_t n = e < 0 ? 0u - (uint32_t)e : (uint32_t)e;
    /* Dividing by 10^n, not multiplying by a rounded 10^-n, rounds once where 10^n is exact.
       The largest power goes first, so that a value near the ends of the range is not lost to
       an infinite or zero power. */
    while (n > LARGEST_POWER) {
        v = e < 0 ? v / powers[12] : v * powers[12];
        n -= LARGEST_POWER;
    }
    return e < 0 ? v / power_of_ten(n) : v * power_of_ten(n);
}

static int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

static int32_t position(const char* s, const char* p)
{
    return (int32_t)(p - s) + 1;
}

static long double val_ext(const char* s, int32_t* code)
{
    if (s == NULL) {
        *code = 1;
        return 0.0L;
    }
    const char* p = s;
    while (*p == ' ')
        ++p;
    int negative = 0;
    if (*p == '-') {
        negative = 1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    /* Nothing after the sign, or a point alone, is no number. */
    if (*p == '\0' || (p[0] == '.' && p[1] == '\0')) {
        *code = position(s, p);
        return 0.0L;
    }

    long double v = 0.0L;
    int32_t fraction_digits = 0;
    int32_t exponent = 0;
    for (; is_digit(*p); ++p)
        v = v * 10.0L + (long double)(*p - '0');
    if (*p == '\0')
        goto converted;

    if (*p == '.') {
        ++p;
        if (*p == '\0')
            goto converted;
        for (; is_digit(*p); ++p) {
            v = v * 10.0L + (long double)(*p - '0');
            --fraction_digits;
        }
        if (*p == '\0') {
            exponent = fraction_digits;
            goto converted;
        }
    }

    if (*p == 'e' || *p == 'E') {
        ++p;
        int exponent_negative = 0;
        if (*p == '-') {
            exponent_negative = 1;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        if (!is_digit(*p))
            goto failed;
        /* The exponent wraps in 32 bits. */
        uint32_t x = 0;
        for (; *p != '\0'; ++p) {
            if (!is_digit(*p))
                goto failed;
            x = x * 10u + (uint32_t)(*p - '0');
        }
        if (exponent_negative)
            x = 0u - x;
        /* With an exponent, only the low 8 bits of the fraction count take part, as a signed
           byte: 129 fraction digits count as +127. */
        const int32_t fraction8 = (int32_t)(((uint32_t)fraction_digits & 0xFFu) ^ 0x80u) - 0x80;
        exponent = (int32_t)(x + (uint32_t)fraction8);
        goto converted;
    }

failed:
    /* The digits read so far, unscaled, with the sign. */
    *code = position(s, p);
    return negative ? -v : v;

converted:
    v = scale(v, exponent);
    *code = 0;
    return negative ? -v : v;
}

static const zentak_candidate candidates[] = {
    {"ValExt", "ValExt_EXA_GEN_1_a", "long double in C, scaled once", (void (*)(void))val_ext, "Generic",
     "Example Author"},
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
