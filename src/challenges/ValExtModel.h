// The exact model of a correct ValExt routine: for any text, the answers (value and error
// position) that the ValExt validators' rules allow, with the value exactly rounded to the 80-bit
// format. JudgeValExt (ValExactModel.h) judges one answer against them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "challenges/ValExactModel.h"
#include "platform/Extended.h"

// How the returned value is held to an alternative's value.
enum class TExtValueRule : uint8_t {
    // Not compared: the rules fix no value for this failure.
    Any,
    // The contest's comparison with its signed allowance.
    Allowance,
    // Equal (either zero matches the other).
    Exact,
};

// One allowed answer: a code in [FirstCode, LastCode] (0 to 0 for success) and a value held to
// Value by Rule.
struct TExtAlternative {
    int32_t FirstCode = 0;
    int32_t LastCode = 0;
    TExtValueRule Rule = TExtValueRule::Any;
    Extended Value = 0;
};

// Everything the rules allow for one text.
struct TValExtAnswers {
    // The whole text is a number (what a correct routine answers with Code 0 when in range).
    bool WellFormed = false;
    // Its value, or that of a part read before the failure, is beyond the largest extended value:
    // an overflow may be reported, as a position in the number or by the overflow exception.
    bool OutOfRange = false;
    std::array<TExtAlternative, 3> Alternatives{};
    int32_t AlternativeCount = 0;

    void Add(const TExtAlternative& alternative)
    {
        Alternatives[static_cast<std::size_t>(AlternativeCount++)] = alternative;
    }
    // With the contest's comparison, whose signed allowance leaves a negative value no room.
    bool Allows(Extended value, int32_t code) const;
    // With a negative value held to the allowance of its magnitude, like a positive one.
    bool AllowsByMagnitude(Extended value, int32_t code) const;
    bool AllowsCode(int32_t code) const;

private:
    bool AllowsWith(Extended value, int32_t code, bool byMagnitude) const;
};

// The answers the rules allow for the text (cut at its first zero byte, as a routine sees it).
TValExtAnswers ValExtAllowedAnswers(std::string_view text);

// The extended value nearest to the decimal number sign, digits (integer part, then fraction),
// times ten to the exponent, ties to even, with denormals; Overflow when it lies beyond the
// largest extended value (Value is then the infinity of the sign). The exponent saturates, so
// any whole exponent is meaningful.
struct TExactExtended {
    Extended Value = 0;
    bool Overflow = false;
    // Beyond the largest value but nearer to it than the midpoint to the next power of two: it
    // rounds to the largest value, yet a routine may well call it an overflow.
    bool AboveLargest = false;
    bool MayOverflow() const { return Overflow || AboveLargest; }
};
TExactExtended ExactExtended(bool negative, std::string_view integerDigits, std::string_view fractionDigits,
                             int64_t exponent);

// The step that decided a rounding of ExactExtended.
enum class TExtRoundingPath : uint8_t {
    // Zero digits, or an exponent that puts the value far beyond the range or far below it.
    Trivial,
    // The number held exactly in 256 bits and rounded once.
    Exact,
    // Both ends of a narrow interval around the number round to the same value.
    Bracket,
    // An exact comparison with the rounding midpoint (or the largest value) in that interval.
    Midpoint,
    // MPFR.
    Mpfr,
};
inline constexpr std::size_t kExtRoundingPathCount = static_cast<std::size_t>(TExtRoundingPath::Mpfr) + 1;

// ExactExtended by MPFR alone, which the fast steps are held to.
TExactExtended ExactExtendedByMpfr(bool negative, std::string_view integerDigits, std::string_view fractionDigits,
                                   int64_t exponent);

// One rounding as ExactExtended made it: its arguments, its result and the step that decided.
struct TExtRoundingCall {
    bool Negative = false;
    std::string_view IntegerDigits;
    std::string_view FractionDigits;
    int64_t Exponent = 0;
    TExactExtended Result;
    TExtRoundingPath Path = TExtRoundingPath::Trivial;
};

// Sees every rounding of ExactExtended on the thread it is set for: the fast steps are checked
// and measured through the model's own reading of texts.
class TExtRoundingObserver {
public:
    virtual ~TExtRoundingObserver() = default;
    virtual void Rounded(const TExtRoundingCall& call) = 0;
};
// Sets the observer of this thread's roundings (nullptr for none) and returns the one before.
TExtRoundingObserver* SetExtRoundingObserver(TExtRoundingObserver* observer);

// Extended values as the validators' mismatch messages print them ("1.00000000000000E+000", the
// regional decimal separator, "INF", "-INF", "NAN"), with as many more digits (up to 21
// significant) as it takes to tell the value from its neighbours.
std::string FormatValExtValue(Extended value);
// The same with at least leastDigits significant digits (up to 21).
std::string FormatValExtValue(Extended value, int leastDigits);
// The significant digits FormatValExtValue writes of the value: 15 to 21; 0 for INF and NAN.
int ValExtValueDigits(Extended value);

// How many values of the extended format lie from expected to returned, positive where the
// returned value is the larger in magnitude; none where either is not finite, their signs
// differ (neither being zero), or the distance does not fit 63 bits.
std::optional<int64_t> ValExtUnitsApart(Extended returned, Extended expected);

// The words of what the answers allow: "Value 1.00000000000000E+000 Code 0", "Code 3",
// "Code 2 to 7 or the overflow exception", alternatives joined by " or ".
std::string DescribeValExtAnswers(const TValExtAnswers& answers);
// The words for an answer whose value is wrong: every value written with as many digits as the
// returned one (at least as many as it needs itself), and with withBounds a value held to the
// allowance followed by the bounds of its magnitude's allowance:
// "Value 2.50000000000000000000E+000 (2.49999999999997500000E+000 to 2.50000000000002500000E+000) Code 0".
std::string DescribeValExtAnswers(const TValExtAnswers& answers, Extended returned, bool withBounds);

// The group of a failing text, a name that separates causes: the sign, the class of the exact
// value (zero, below the smallest normal, normal, within a factor 10 of the largest, beyond it),
// the significant digits (1-19, 20-40, more), a point, the exponent's class, and what stops the
// number where it does not run to the end: "negative, normal, 1-19 digits, exponent 10-99",
// "positive, beyond the largest, 1-19 digits, a point, exponent 1000-9999, then a bad character",
// "positive, no digit".
std::string ValExtGroup(std::string_view text);

// The kind JudgeValExt gives the answer, without its words (which cost more than the judgment
// where the value is wrong).
TFindingKind JudgeValExtKind(std::string_view text, Extended value, int32_t code);

// The routine raised the floating-point overflow exception on the text: allowed only where the
// text's value (or a part read before the failure) is beyond the extended range.
TJudgment JudgeValExtOverflow(std::string_view text);
// Its kind alone, without the words.
TFindingKind JudgeValExtOverflowKind(std::string_view text);
