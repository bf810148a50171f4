#include "challenges/ValExtRounding.h"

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

}  // namespace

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
