/*
 * Converts decimal or hexadecimal text to a signed 64-bit integer in one pass and registers that
 * routine with its challenge. Spaces, sign and prefix are consumed first, then one of two loops
 * accumulates an unsigned magnitude. The sign is applied last, and Code receives 0 or a 1-based
 * position.
 */
#include "candidates/ValMSQUnit.h"

#include "challenges/ValHexDigits.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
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

// A value at this limit still takes any digit: 922337203685477580 * 10 + 9 is 2^63 + 1, within 64
// unsigned bits.
constexpr int64_t kDecimalLimit = 0x0CCCCCCCCCCCCCCC;
constexpr int64_t kHexLimit = 0x0FFFFFFFFFFFFFFF;
constexpr uint64_t kSignBit = 0x8000000000000000;

}  // namespace

int64_t ValInt64_MSQ_GEN_1_a(const char* S, int32_t& Code)
{
    if (S == nullptr) {
        Code = 1;
        return 0;
    }
    const char* p = S;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    bool hexadecimal = false;
    bool digitTaken = false;
    if (*p == '$') {
        hexadecimal = true;
        ++p;
    } else if (*p == '0') {
        ++p;
        if (*p == 'X' || *p == 'x') {
            hexadecimal = true;
            ++p;
        } else {
            // The zero just passed counts as a digit, so "0" converts, while "0x" alone fails with
            // Code 3.
            digitTaken = true;
        }
    }

    // Wraps at 64 bits; the limit tests read it as signed.
    uint64_t v = 0;
    if (hexadecimal) {
        for (int digit; (digit = HexDigitValue(*p)) >= 0; ++p) {
            // Stops before a seventeenth significant digit, which would push bits out; Code then
            // points at it.
            if (static_cast<int64_t>(v) < 0 || static_cast<int64_t>(v) > kHexLimit)
                break;
            v = v * 16 + static_cast<uint64_t>(digit);
            digitTaken = true;
        }
    } else {
        // A negative reading does not stop the loop, so 2^63 and 2^63 + 1 go on accumulating.
        for (; IsDecimalDigit(*p) && static_cast<int64_t>(v) <= kDecimalLimit; ++p) {
            v = v * 10 + static_cast<uint64_t>(*p - '0');
            digitTaken = true;
        }
        if (static_cast<int64_t>(v) < 0 && !(negative && v == kSignBit)) {
            // p is one past the last digit taken, so 9223372036854775808 without a sign gives 19.
            Code = PositionOf(S, p) - 1;
            return static_cast<int64_t>(v);
        }
    }
    if (negative)
        v = 0 - v;
    Code = digitTaken && *p == '\0' ? 0 : PositionOf(S, p);
    return static_cast<int64_t>(v);
}

void InitializeValMSQUnit()
{
    ValInt64Challenge()->RegisterFunction(
        MakeChallengeFunction("ValInt64_MSQ_GEN_1_a", "", reinterpret_cast<TCodePointer>(&ValInt64_MSQ_GEN_1_a), 0, 7));
}
