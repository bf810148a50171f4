// The exact model of a correct ValLong and ValInt64 routine: for any text, what it is (a number
// in range, a number out of range, or not a number), and every answer, error position with
// value, that the validators' rules allow for it. JudgeValLong and JudgeValInt64 of
// ValExactModel.h judge one answer against this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "challenges/ValExactModel.h"

enum class TIntegerTextClass : uint8_t {
    // A whole number within the type's range: only Code 0 and its value are allowed.
    InRange,
    // Nothing but a number's digits to the end, but beyond the range.
    OutOfRange,
    // A character the number cannot hold, or an end before the first digit.
    Malformed,
};

// One allowed answer; a ValLong value is held sign-extended.
struct TIntegerAnswer {
    int32_t Code;
    int64_t Value;
};

// Every answer the rules allow for one text. Where the rules leave a choice open (the position
// and value on an overflow) there are up to three; otherwise exactly one.
struct TIntegerAllowance {
    TIntegerTextClass Class = TIntegerTextClass::Malformed;
    int32_t Count = 0;
    TIntegerAnswer Answers[3] = {};

    bool Allows(int32_t code, int64_t value) const;
    bool AllowsCode(int32_t code) const;
};

TIntegerAllowance ValLongAllowance(std::string_view text);
TIntegerAllowance ValInt64Allowance(std::string_view text);

// The group of a failing text, a name that separates causes: the base, the sign,
// the significant digits against those of the limit, and what follows them: "decimal,
// negative, as many digits as the limit, then nothing", "hexadecimal, positive, no digit,
// then a bad character". Width is 32 for ValLong, 64 for ValInt64.
std::string IntegerGroup(std::string_view text, int width);

// The allowed answers in the words of the findings: "Value 12 Code 0", "Value -2147483648 Code
// 10 or 11", "Value 300000000 or -1294967296 Code 10, or Value -1294967296 Code 11".
std::string DescribeAllowance(const TIntegerAllowance& allowance);

// The kind of finding one answer makes, None when the rules allow it; builds no text, for the
// millions of answers judged.
TFindingKind IntegerFindingKind(const TIntegerAllowance& allowance, int32_t code, int64_t value);

// One answer judged against the allowance, with the allowed answers described on a finding. A wrong code decides the
// kind before a wrong value: Code 0 for an out-of-range number is AcceptsOutOfRange, an error for a number in range is
// OverflowInRange, every other code the rules do not allow is WrongErrorPosition (Code 0 on a
// text that is no number included, even when its digits are also out of range); an allowed
// code with a value the rules do not allow with it is ValueBeyondAllowance.
TJudgment JudgeIntegerAnswer(const TIntegerAllowance& allowance, int32_t code, int64_t value);
