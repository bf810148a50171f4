// What the contest's rules allow a Val routine to answer for any text, beyond the texts its
// validators list: each challenge has an exact model, written from the validators' rules and
// independent of every candidate and reference routine, that judges one answer (value and
// error position) to one text. Where the rules leave an answer open, every answer they allow is
// accepted: a finding is only what the rules decide against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Extended.h"

// The kinds of finding, in the order in which one is chosen where several apply.
enum class TFindingKind : uint8_t {
    None,
    // The routine read a byte before the text or after its terminator (the harness decides).
    ReadsOutsideText,
    // The routine crashed, hung or ended its worker on the text (the harness decides this one).
    Fault,
    WrongErrorPosition,
    AcceptsOutOfRange,
    OverflowInRange,
    ValueBeyondAllowance,
    // A negative value within the allowance of its magnitude that the contest's signed
    // comparison still rejects, since it accepts a negative value only when exact.
    InexactNegative,
};
inline constexpr size_t kFindingKindCount = static_cast<size_t>(TFindingKind::InexactNegative) + 1;

// "reads outside the text", "fault", "wrong error position", "accepts an out-of-range value",
// "overflow where the value is in range", "value beyond the allowance", "inexact negative value
// (...)"; "" for None.
const char* FindingKindName(TFindingKind kind);

// One answer judged: no finding, or its kind and what the rules allow, in the words of the
// findings ("Code 10 or 11", "Value 2147483647 Code 0").
struct TJudgment {
    TFindingKind Kind = TFindingKind::None;
    std::string Expected;
    // Where the value alone is wrong and the rules fix one extended value: how many units in
    // the last place the returned value lies from it, positive where it is larger in magnitude.
    std::optional<int64_t> Ulps = std::nullopt;

    bool Accepted() const { return Kind == TFindingKind::None; }
};

// The three models. The text is the whole text the routine was given (it may hold any bytes
// but NUL); value and code are what the routine returned.
TJudgment JudgeValLong(std::string_view text, int32_t value, int32_t code);
TJudgment JudgeValInt64(std::string_view text, int64_t value, int32_t code);
TJudgment JudgeValExt(std::string_view text, Extended value, int32_t code);
