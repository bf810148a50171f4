/*
 * A ValExt candidate in C with long double (the x87 80-bit type): digits, an optional point
 * and fraction, an optional exponent with its sign. The first 40 significant digits are
 * accumulated one at a time (the rest change the value by less than 10^-39 of it) and the result
 * is scaled once by the power of ten. A value beyond the largest long double is reported as an
 * error at the number's first character.
 *
 *   cc -O2 -shared -fPIC -I include -o val_ext_example.so examples/candidates/val_ext_example.c
 */
#include <float.h>
#include <stddef.h>
#include <stdint.h>

#define ZENTAK_VALEXT
#include "zentak/candidate.h"

/* 10^(2^k), each rounded once by the compiler; products of the first five are exact. */
static const long double powers[] = {
    1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L,
};
#define LARGEST_POWER 4096u

/* Digits accumulated into the value; later ones only move the decimal point. */
#define KEPT_DIGITS 40
/* Exponent digits stop counting here: any larger exponent overflows or underflows alike. */
#define EXPONENT_CEILING 1000000000

/* Overflow begins at the midpoint between the largest long double and 2^16384, a number of 4933
   digits that begins with these 24. A value 0.d1d2... * 10^4933 whose first 24 digits are
   smaller is in range; with the same or larger ones it is at or above the largest value, where
   an overflow may be reported. */
static const char overflow_digits[] = "118973149535723176505351";
#define OVERFLOW_DIGITS 24
#define OVERFLOW_POINT 4933

static long double power_of_ten(uint32_t n) /* n <= LARGEST_POWER */
{
    long double r = 1.0L;
    for (int k = 0; n != 0; ++k, n >>= 1)
        if (n & 1u)
            r *= powers[k];
    return r;
}

/* v * 10^e for a value known to lie within the range (or to round to zero). */
static long double scale(long double v, int64_t e)
{
    if (e == 0)
        return v;
    uint32_t n = (uint32_t)(e < 0 ? -e : e);
    /* Dividing by 10^n, not multiplying by a rounded 10^-n, rounds once where 10^n is exact.
       The largest power goes first, so that a value near the ends of the range is not lost to
       an infinite or zero power. */
    while (n > LARGEST_POWER) {
        v = e < 0 ? v / powers[12] : v * powers[12];
        n -= LARGEST_POWER;
    }
    v = e < 0 ? v / power_of_ten(n) : v * power_of_ten(n);
    /* Just below the overflow the rounding of the powers may still carry the product over. */
    return v > LDBL_MAX ? LDBL_MAX : v;
}

static int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

static int32_t position(const char* s, const char* p)
{
    return (int32_t)(p - s) + 1;
}

/* The digits of a number as read so far. */
typedef struct {
    long double v; /* the first KEPT_DIGITS significant digits as an integer */
    int64_t shift; /* the value is v * 10^shift */
    int32_t significant; /* significant digits seen, up to OVERFLOW_DIGITS counted */
    int32_t kept; /* digits in v */
    char leading[OVERFLOW_DIGITS]; /* the first significant digits */
} digits_read;

static void take_digit(digits_read* d, char c, int fraction)
{
    if (d->kept == 0 && c == '0') {
        /* A leading zero only moves the point of a fraction. */
        if (fraction)
            --d->shift;
        return;
    }
    if (d->significant < OVERFLOW_DIGITS)
        d->leading[d->significant++] = c;
    if (d->kept < KEPT_DIGITS) {
        d->v = d->v * 10.0L + (long double)(c - '0');
        ++d->kept;
        if (fraction)
            --d->shift;
    } else if (!fraction) {
        ++d->shift;
    }
}

/* Whether v * 10^exponent, the exact number read, lies where an overflow may be reported. */
static int overflows(const digits_read* d, int64_t exponent)
{
    if (d->kept == 0)
        return 0;
    const int64_t point = d->shift + exponent + d->kept; /* the value is 0.ddd * 10^point */
    if (point != OVERFLOW_POINT)
        return point > OVERFLOW_POINT;
    for (int32_t i = 0; i < OVERFLOW_DIGITS; ++i) {
        const char c = i < d->significant ? d->leading[i] : '0';
        if (c != overflow_digits[i])
            return c > overflow_digits[i];
    }
    return 1;
}

static long double value_of(const digits_read* d, int64_t exponent)
{
    if (d->kept == 0)
        return 0.0L;
    const int64_t e = d->shift + exponent;
    /* Below 10^-4951 everything rounds to zero. */
    if (e + d->kept < -4951)
        return 0.0L;
    return scale(d->v, e);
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
    const char* number = p;

    digits_read d = {0.0L, 0, 0, 0, {0}};
    int64_t exponent = 0;
    for (; is_digit(*p); ++p)
        take_digit(&d, *p, 0);
    if (*p == '\0')
        goto converted;

    if (*p == '.') {
        ++p;
        if (*p == '\0')
            goto converted;
        for (; is_digit(*p); ++p)
            take_digit(&d, *p, 1);
        if (*p == '\0')
            goto converted;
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
        for (; *p != '\0'; ++p) {
            if (!is_digit(*p))
                goto failed;
            if (exponent < EXPONENT_CEILING)
                exponent = exponent * 10 + (*p - '0');
        }
        if (exponent_negative)
            exponent = -exponent;
        goto converted;
    }

failed:
    /* The number read so far, with its sign; where it is already out of range, the overflow is
       reported where the failure is. */
    *code = position(s, p);
    if (overflows(&d, 0))
        return 0.0L;
    return negative ? -value_of(&d, 0) : value_of(&d, 0);

converted:
    if (overflows(&d, exponent)) {
        *code = position(s, number);
        return 0.0L;
    }
    *code = 0;
    return negative ? -value_of(&d, exponent) : value_of(&d, exponent);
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
