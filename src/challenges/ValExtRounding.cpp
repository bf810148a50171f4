#include "challenges/ValExtRounding.h"

#include <gmp.h>
#include <mpfr.h>

#include <limits>

namespace {

// The x87 format in MPFR's terms (significand in [1/2, 1)): the largest value is below 2^16384,
// the smallest denormal 2^-16445 is 1/2 times 2^-16444.
constexpr mpfr_exp_t kExtendedEmin = -16444;
constexpr mpfr_exp_t kExtendedEmax = 16384;

// MPFR's exponent range set to the extended format for one conversion, restored afterwards.
class TExtendedRange {
public:
    TExtendedRange() : FEmin(mpfr_get_emin()), FEmax(mpfr_get_emax())
    {
        mpfr_set_emin(kExtendedEmin);
        mpfr_set_emax(kExtendedEmax);
    }
    ~TExtendedRange()
    {
        mpfr_set_emin(FEmin);
        mpfr_set_emax(FEmax);
    }
    TExtendedRange(const TExtendedRange&) = delete;
    TExtendedRange& operator=(const TExtendedRange&) = delete;

private:
    mpfr_exp_t FEmin;
    mpfr_exp_t FEmax;
};

class TMpfrNumber {
public:
    TMpfrNumber() { mpfr_init2(FValue, 64); }
    ~TMpfrNumber() { mpfr_clear(FValue); }
    TMpfrNumber(const TMpfrNumber&) = delete;
    TMpfrNumber& operator=(const TMpfrNumber&) = delete;
    mpfr_ptr Get() { return FValue; }

private:
    mpfr_t FValue;
};

class TInteger {
public:
    TInteger() { mpz_init(FValue); }
    ~TInteger() { mpz_clear(FValue); }
    TInteger(const TInteger&) = delete;
    TInteger& operator=(const TInteger&) = delete;
    mpz_ptr Get() { return FValue; }

private:
    mpz_t FValue;
};

// A 64-bit number in 32-bit halves: an unsigned long may be 32 bits wide.
void SetWide(mpz_ptr integer, uint64_t value)
{
    mpz_set_ui(integer, static_cast<unsigned long>(value >> 32));
    mpz_mul_2exp(integer, integer, 32);
    mpz_add_ui(integer, integer, static_cast<unsigned long>(value & 0xFFFFFFFFu));
}

void MultiplyByPowerOfFive(mpz_ptr integer, uint64_t exponent)
{
    TInteger power;
    mpz_ui_pow_ui(power.Get(), 5, static_cast<unsigned long>(exponent));
    mpz_mul(integer, integer, power.Get());
}

}  // namespace

int CompareDecimalWithBinary(const TDecimalValue& value, uint64_t half, int32_t exponent)
{
    // D * 10^q = D * 5^q * 2^q against M * 2^f with M = 2 * half + 1 and f = exponent - 1: the
    // powers of five and of two each moved to the side where they multiply.
    std::string digits;
    digits.reserve(value.DigitCount());
    digits.append(value.Head).append(value.Tail);
    TInteger number;
    mpz_set_str(number.Get(), digits.c_str(), 10);
    TInteger binary;
    SetWide(binary.Get(), half);
    mpz_mul_2exp(binary.Get(), binary.Get(), 1);
    mpz_add_ui(binary.Get(), binary.Get(), 1);
    const int64_t q = value.Point - static_cast<int64_t>(value.DigitCount());
    if (q > 0)
        MultiplyByPowerOfFive(number.Get(), static_cast<uint64_t>(q));
    else if (q < 0)
        MultiplyByPowerOfFive(binary.Get(), static_cast<uint64_t>(-q));
    const int64_t shift = q - (static_cast<int64_t>(exponent) - 1);
    if (shift > 0)
        mpz_mul_2exp(number.Get(), number.Get(), static_cast<mp_bitcnt_t>(shift));
    else if (shift < 0)
        mpz_mul_2exp(binary.Get(), binary.Get(), static_cast<mp_bitcnt_t>(-shift));
    const int order = mpz_cmp(number.Get(), binary.Get());
    return (order > 0) - (order < 0);
}

TExactExtended RoundDecimalToExtended(const std::string& decimal)
{
    TMpfrNumber number;
    bool overflow;
    int ternary;
    {
        TExtendedRange range;
        ternary = mpfr_strtofr(number.Get(), decimal.c_str(), nullptr, 10, MPFR_RNDN);
        // Rounds again where the result is denormal; the first rounding's direction keeps that
        // from rounding twice.
        ternary = mpfr_subnormalize(number.Get(), ternary, MPFR_RNDN);
        overflow = mpfr_inf_p(number.Get()) != 0;
    }
    const Extended value = mpfr_get_ld(number.Get(), MPFR_RNDN);
    // The ternary value says on which side of the exact value the rounded one lies.
    const bool aboveLargest = !overflow && __builtin_fabsl(value) == std::numeric_limits<Extended>::max() &&
        (value > 0 ? ternary < 0 : ternary > 0);
    return {value, overflow, aboveLargest};
}

bool HasExactValExtModel()
{
    return true;
}
