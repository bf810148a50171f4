// The table validators of the ValExt challenge. The memory-safety probes (validators
// 5 to 7) live with the challenge class.
#pragma once

#include <cstdint>
#include <span>

#include "framework/ZentakChallengeUnit.h"
#include "platform/ExtendedUnit.h"

// Text table: rejected characters, blank runs, decimal points, signs, exponents, limits and the
// generated suffix families (progress total 10, last step 11).
bool ValExtValidator1(TCodePointer address, TZentakChallengeCallback& callback);
// Integer ranges as decimal texts, compared exactly, and growing values 1.0001^k as general-format
// texts (progress total 8, last step 7).
bool ValExtValidator2(TCodePointer address, TZentakChallengeCallback& callback);
// A million growing values 1.001^k as general-format texts, within value / 10^14 (progress total
// 15624, steps 1 to 15625).
bool ValExtValidator3(TCodePointer address, TZentakChallengeCallback& callback);
// Texts copied from zero-terminated constants; no progress.
bool ValExtValidator4(TCodePointer address, TZentakChallengeCallback& callback);

// The extended value with the given significand (explicit leading bit) times 2^(exponent - 63).
Extended ExtendedFromBits(uint64_t significand, int32_t exponent, bool negative = false);

// The two table values that are not exact decimals. ExtTenth is the extended value nearest to 0.1.
// ExtThirtyDigits is what accumulating the digits of "123456789012345678901234567890" one at a
// time gives, rounding after every multiply and add: one unit in the last place below the value
// nearest to that number.
extern const Extended ExtTenth;
extern const Extended ExtThirtyDigits;

// A fixed row of the text table: the text, the expected value (compared with the allowance) and
// the expected position.
struct TValExtRow {
    const char* Text;
    Extended Value;
    int32_t Position;
};

// The two fixed row tables of validator 1, in the order it checks them: decimal points and
// limits (after the blank runs and rejected characters), exponents and signs (after the suffix
// families). Shared with the exact model's tests, which hold the model to the same rows.
std::span<const TValExtRow> ValExtPointsAndLimitsRows();
std::span<const TValExtRow> ValExtExponentsAndSignsRows();
