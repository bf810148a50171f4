#include "challenges/ValExtModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "challenges/ValDecimalExpansion.h"
#include "challenges/ValExtFastRounding.h"
#include "challenges/ValExtRounding.h"
#include "challenges/ValExtValidators.h"
#include "challenges/ValValidationKit.h"
#include "platform/FormatSettings.h"

namespace {

// The value 0.d1d2... times 10^K lies in [10^(K-1), 10^K): from K = 4934 on it is beyond the
// largest extended value (about 1.19E4932), up to K = -4951 below half the smallest denormal
// (about 1.82E-4951), so it rounds to zero. Only numbers between, with some margin, are rounded.
constexpr int64_t kSurelyOverflows = 4940;
constexpr int64_t kSurelyZero = -4960;

// Exponent digits saturate here: far beyond any exponent that can matter, and far from
// overflowing 64 bits when the digit counts of a text are added.
constexpr int64_t kExponentCeiling = 1000000000000000;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsExponentLetter(char c)
{
    return c == 'e' || c == 'E';
}

bool IsSign(char c)
{
    return c == '+' || c == '-';
}

int32_t Position(std::size_t index)
{
    return static_cast<int32_t>(index + 1);
}

Extended SignedZero(bool negative)
{
    return negative ? -0.0L : 0.0L;
}

bool ValueMatches(TExtValueRule rule, Extended returned, Extended expected, bool byMagnitude)
{
    switch (rule) {
    case TExtValueRule::Any:
        return true;
    case TExtValueRule::Allowance:
        if (byMagnitude && expected < 0)
            return ExtValueMatches(-returned, -expected);
        return ExtValueMatches(returned, expected);
    case TExtValueRule::Exact:
        return returned == expected;
    }
    return false;
}

// dec(i) as the contest writes integers: an optional '-', no leading zeros, no "-0".
bool ParseDecimalInteger(std::string_view text, int64_t& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && (digits.size() > 1 || negative)))
        return false;
    int64_t magnitude = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return false;
        magnitude = magnitude * 10 + (c - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// The texts of validator 2's integer ranges, which compare the value exactly rather than within
// the allowance: dec(i) and two blanks + dec(i) for |i| <= 99999, and dec(v) just inside the
// 32-bit limits. (The ranges just outside them compare the position only.)
bool IsExactIntegerRow(std::string_view text)
{
    int64_t v = 0;
    if (text.starts_with("  "))
        return ParseDecimalInteger(text.substr(2), v) && v >= -99999 && v <= 99999;
    if (!ParseDecimalInteger(text, v))
        return false;
    return (v >= -99999 && v <= 99999) || (v >= 2147383648 && v <= 2147483646) ||
        (v >= -2147483647 && v <= -2147383649);
}

// The rows whose value is not the exactly rounded one: accumulating the thirty digits with a
// rounding after each step gives one unit in the last place less, and with the sign the
// allowance leaves no room, so for these two texts that value and no other is right.
bool IsAccumulatedThirtyDigitRow(std::string_view text, TExtAlternative& row)
{
    for (const TValExtRow& candidate : ValExtExponentsAndSignsRows())
        if (candidate.Value == -ExtThirtyDigits && text == candidate.Text) {
            row = {candidate.Position, candidate.Position, TExtValueRule::Allowance, candidate.Value};
            return true;
        }
    return false;
}

// The parts of a number as read from the text; indices are 0-based into it.
struct TNumberScan {
    bool Negative = false;
    std::size_t MantissaStart = 0;
    std::string_view IntegerDigits;
    std::string_view FractionDigits;
    bool HasPoint = false;
    std::size_t PointIndex = 0;

    bool HasDigits() const { return !IntegerDigits.empty() || !FractionDigits.empty(); }
    TExactExtended Mantissa() const { return ExactExtended(Negative, IntegerDigits, FractionDigits, 0); }
};

class TAnswerBuilder {
public:
    explicit TAnswerBuilder(std::string_view text) : FText(text) {}

    TValExtAnswers Build()
    {
        std::size_t i = 0;
        while (i < FText.size() && FText[i] == ' ')
            ++i;
        // Nothing but blanks, or a sign and nothing after it: the terminator is the position.
        if (i == FText.size())
            return FailWithZero(i);
        if (IsSign(FText[i])) {
            FScan.Negative = FText[i] == '-';
            ++i;
            if (i == FText.size())
                return FailWithZero(i);
        }
        FScan.MantissaStart = i;
        const std::size_t integerStart = i;
        while (i < FText.size() && IsDigit(FText[i]))
            ++i;
        FScan.IntegerDigits = FText.substr(integerStart, i - integerStart);
        if (i < FText.size() && FText[i] == '.') {
            FScan.HasPoint = true;
            FScan.PointIndex = i;
            const std::size_t fractionStart = ++i;
            while (i < FText.size() && IsDigit(FText[i]))
                ++i;
            FScan.FractionDigits = FText.substr(fractionStart, i - fractionStart);
        }

        if (!FScan.HasDigits()) {
            // A lone point at the end is wrong at the point itself; any other character after
            // it is wrong where it stands.
            if (FScan.HasPoint && i == FText.size())
                return FailWithZero(FScan.PointIndex);
            if (i == FText.size() || !IsExponentLetter(FText[i]))
                return FailWithZero(i);
            // A point with no digit and then an exponent: the point, the exponent letter, or the
            // number an empty mantissa makes with that exponent.
            if (FScan.HasPoint) {
                FAnswers.Add({Position(FScan.PointIndex), Position(FScan.PointIndex), TExtValueRule::Allowance, 0});
                FAnswers.Add({Position(i), Position(i), TExtValueRule::Allowance, 0});
            }
        }
        if (i == FText.size())
            return Succeed(FScan.Mantissa());
        if (IsExponentLetter(FText[i]))
            return ReadExponent(i + 1);
        return FailAfterMantissa(i);
    }

private:
    TValExtAnswers FailWithZero(std::size_t index)
    {
        FAnswers.Add({Position(index), Position(index), TExtValueRule::Allowance, 0});
        return FAnswers;
    }

    // Only after integer digits alone do the rules fix the value on failure: the integer read,
    // with its sign. After a point or exponent digits the value is left open.
    TValExtAnswers FailAfterMantissa(std::size_t index)
    {
        const TExactExtended mantissa = FScan.Mantissa();
        if (mantissa.MayOverflow())
            return FailOutOfRange(index);
        if (!FScan.HasPoint)
            FAnswers.Add({Position(index), Position(index), TExtValueRule::Allowance, mantissa.Value});
        else
            FAnswers.Add({Position(index), Position(index), TExtValueRule::Any, 0});
        return FAnswers;
    }

    // A failure after a part whose value is already beyond the range: the overflow may be
    // reported anywhere from the number's first character to the failure itself.
    TValExtAnswers FailOutOfRange(std::size_t index)
    {
        FAnswers.OutOfRange = true;
        FAnswers.Add({Position(FScan.MantissaStart), Position(index), TExtValueRule::Any, 0});
        return FAnswers;
    }

    TValExtAnswers ReadExponent(std::size_t i)
    {
        bool negativeExponent = false;
        if (i < FText.size() && IsSign(FText[i])) {
            negativeExponent = FText[i] == '-';
            ++i;
        }
        if (i == FText.size() || !IsDigit(FText[i])) {
            if (!FScan.HasDigits())
                return FailWithZero(i);
            return FailAfterMantissa(i);
        }
        int64_t exponent = 0;
        while (i < FText.size() && IsDigit(FText[i])) {
            exponent = std::min(exponent * 10 + (FText[i] - '0'), kExponentCeiling);
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
        const TExactExtended value = ExactExtended(FScan.Negative, FScan.IntegerDigits, FScan.FractionDigits, exponent);
        if (i == FText.size())
            return Succeed(value);
        if (value.MayOverflow() || FScan.Mantissa().MayOverflow())
            return FailOutOfRange(i);
        FAnswers.Add({Position(i), Position(i), TExtValueRule::Any, 0});
        return FAnswers;
    }

    TValExtAnswers Succeed(const TExactExtended& value)
    {
        if (value.Overflow) {
            FAnswers.WellFormed = true;
            FAnswers.OutOfRange = true;
            FAnswers.Add({Position(FScan.MantissaStart), Position(FText.size()), TExtValueRule::Any, 0});
            return FAnswers;
        }
        // The rules do not say where overflow begins: the largest value, or any answer of an
        // overflow.
        if (value.AboveLargest) {
            FAnswers.WellFormed = true;
            FAnswers.OutOfRange = true;
            FAnswers.Add({0, 0, TExtValueRule::Allowance, value.Value});
            FAnswers.Add({Position(FScan.MantissaStart), Position(FText.size()), TExtValueRule::Any, 0});
            return FAnswers;
        }
        // With the alternatives of a point-only mantissa the text is not plainly a number.
        FAnswers.WellFormed = FAnswers.AlternativeCount == 0;
        FAnswers.Add({0, 0, IsExactIntegerRow(FText) ? TExtValueRule::Exact : TExtValueRule::Allowance, value.Value});
        return FAnswers;
    }

    std::string_view FText;
    TNumberScan FScan;
    TValExtAnswers FAnswers;
};

void AppendCodes(std::string& words, const TExtAlternative& alternative)
{
    words += "Code " + std::to_string(alternative.FirstCode);
    if (alternative.LastCode != alternative.FirstCode)
        words += " to " + std::to_string(alternative.LastCode);
}

// The x87 layout: 64-bit significand with its integer bit, then sign and 15-bit exponent.
struct TExtendedFields {
    uint64_t Significand = 0;
    int32_t Exponent = 0;  // biased; 0 for denormals and zero
};

TExtendedFields FieldsOf(Extended value)
{
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &value, 10);
    TExtendedFields fields;
    uint16_t signAndExponent = 0;
    std::memcpy(&fields.Significand, bytes, sizeof fields.Significand);
    std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
    fields.Exponent = signAndExponent & 0x7FFF;
    return fields;
}

// The exact decimal digits of a finite value's magnitude (zero: none).
TDecimalExpansion ExactDigitsOf(Extended value)
{
    // Denormals share the exponent of the smallest normal.
    const TExtendedFields fields = FieldsOf(value);
    if (fields.Significand == 0)
        return {};
    return ExactDecimalExpansion(0, fields.Significand, std::max<int32_t>(fields.Exponent, 1) - 16383 - 63);
}

// The exact digits rounded to count significant digits, ties to even, as printf rounds them: the
// digits (exactly count of them) and the decimal exponent of the first.
struct TRoundedDigits {
    std::string Digits;
    int64_t Exponent = 0;
};

TRoundedDigits RoundedDigits(const TDecimalExpansion& exact, std::size_t count)
{
    TRoundedDigits rounded;
    if (exact.Digits.empty()) {
        rounded.Digits.assign(count, '0');
        return rounded;
    }
    const std::string& d = exact.Digits;
    rounded.Exponent = exact.Point - 1;
    rounded.Digits = d.substr(0, std::min(count, d.size()));
    rounded.Digits.append(count - rounded.Digits.size(), '0');
    if (d.size() <= count)
        return rounded;
    // The expansion has no trailing zeros: a 5 that is its last digit is an exact tie.
    const char next = d[count];
    const bool tie = next == '5' && d.size() == count + 1;
    const bool up = next > '5' || (next == '5' && !tie) || (tie && (rounded.Digits.back() - '0') % 2 == 1);
    if (!up)
        return rounded;
    std::size_t i = count;
    while (i > 0 && rounded.Digits[i - 1] == '9')
        rounded.Digits[--i] = '0';
    if (i == 0) {
        rounded.Digits.insert(rounded.Digits.begin(), '1');
        rounded.Digits.pop_back();
        ++rounded.Exponent;
    } else {
        ++rounded.Digits[i - 1];
    }
    return rounded;
}

// printf's "%.*LE" of the value to significantDigits digits, with the exponent widened to at
// least three digits and the given decimal separator: "-1.25000000000000E+003".
std::string ScientificText(bool negative, const TRoundedDigits& rounded, char decimalSeparator)
{
    std::string text;
    if (negative)
        text += '-';
    text += rounded.Digits[0];
    if (rounded.Digits.size() > 1) {
        text += decimalSeparator;
        text.append(rounded.Digits, 1, std::string::npos);
    }
    text += 'E';
    text += rounded.Exponent < 0 ? '-' : '+';
    std::string exponent = std::to_string(rounded.Exponent < 0 ? -rounded.Exponent : rounded.Exponent);
    if (exponent.size() < 3)
        exponent.insert(0, 3 - exponent.size(), '0');
    return text + exponent;
}

// The fewest digits from 15 to 21 whose rounding reads back as the value (21 where none does),
// and the value at that many digits.
int ValueDigits(Extended value, const TDecimalExpansion& exact, TRoundedDigits* at)
{
    int digits = 15;
    TRoundedDigits rounded;
    for (; digits <= 21; ++digits) {
        rounded = RoundedDigits(exact, static_cast<std::size_t>(digits));
        if (exact.Digits.empty())
            break;
        const TExactExtended back = ExactExtended(false, rounded.Digits, std::string_view(),
                                                  rounded.Exponent - static_cast<int64_t>(digits) + 1);
        if (!back.Overflow && back.Value == __builtin_fabsl(value))
            break;
    }
    digits = std::min(digits, 21);
    if (at != nullptr)
        *at = RoundedDigits(exact, static_cast<std::size_t>(digits));
    return digits;
}

// A finite value's place in the ordered values of its sign: the binade (the exponent field, 0
// for denormals) and the unit in it (the significand without its integer bit). Consecutive
// values differ by one unit, and a binade holds 2^63 of them.
struct TUnitPlace {
    int32_t Binade = 0;
    uint64_t Unit = 0;
};

TUnitPlace UnitPlace(Extended value)
{
    const TExtendedFields fields = FieldsOf(value);
    return {fields.Exponent, fields.Significand & ~(uint64_t{1} << 63)};
}

// The values the magnitude's allowance accepts around a finite value lie between these.
std::pair<Extended, Extended> AllowanceBounds(Extended value)
{
    Extended allowance = __builtin_fabsl(value) / 1e14L;
    if (allowance == 0)
        allowance = 1e-16L;
    return {value - allowance, value + allowance};
}

std::string Describe(const TValExtAnswers& answers, int leastDigits, bool withBounds)
{
    std::string words;
    for (int32_t i = 0; i < answers.AlternativeCount; ++i) {
        const TExtAlternative& alternative = answers.Alternatives[static_cast<std::size_t>(i)];
        if (!words.empty())
            words += " or ";
        if (alternative.Rule != TExtValueRule::Any) {
            words += "Value " + FormatValExtValue(alternative.Value, leastDigits) + " ";
            if (withBounds && alternative.Rule == TExtValueRule::Allowance && __builtin_isfinite(alternative.Value)) {
                const auto [low, high] = AllowanceBounds(alternative.Value);
                words +=
                    "(" + FormatValExtValue(low, leastDigits) + " to " + FormatValExtValue(high, leastDigits) + ") ";
            }
        }
        AppendCodes(words, alternative);
    }
    if (answers.OutOfRange)
        words += " or the overflow exception";
    return words;
}

}  // namespace

bool TValExtAnswers::AllowsCode(int32_t code) const
{
    for (int32_t i = 0; i < AlternativeCount; ++i) {
        const TExtAlternative& alternative = Alternatives[static_cast<std::size_t>(i)];
        if (code >= alternative.FirstCode && code <= alternative.LastCode)
            return true;
    }
    return false;
}

bool TValExtAnswers::Allows(Extended value, int32_t code) const
{
    return AllowsWith(value, code, false);
}

bool TValExtAnswers::AllowsByMagnitude(Extended value, int32_t code) const
{
    return AllowsWith(value, code, true);
}

bool TValExtAnswers::AllowsWith(Extended value, int32_t code, bool byMagnitude) const
{
    for (int32_t i = 0; i < AlternativeCount; ++i) {
        const TExtAlternative& alternative = Alternatives[static_cast<std::size_t>(i)];
        if (code >= alternative.FirstCode && code <= alternative.LastCode &&
            ValueMatches(alternative.Rule, value, alternative.Value, byMagnitude))
            return true;
    }
    return false;
}

namespace {

thread_local TExtRoundingObserver* RoundingObserver = nullptr;

// The number's significant digits and the decimal exponent K of 0.<digits> * 10^K; false for zero
// digits.
bool SignificantDigits(bool negative, std::string_view integerDigits, std::string_view fractionDigits, int64_t exponent,
                       TDecimalValue& value)
{
    value.Negative = negative;
    if (const std::size_t first = integerDigits.find_first_not_of('0'); first != std::string_view::npos) {
        value.Head = integerDigits.substr(first);
        value.Tail = fractionDigits;
        value.Point = exponent + static_cast<int64_t>(value.Head.size());
    } else {
        const std::size_t firstInFraction = fractionDigits.find_first_not_of('0');
        if (firstInFraction == std::string_view::npos)
            return false;
        value.Tail = fractionDigits.substr(firstInFraction);
        value.Point = exponent - static_cast<int64_t>(firstInFraction);
    }
    // Trailing zeros change nothing; without them more numbers are exact in few digits.
    if (const std::size_t last = value.Tail.find_last_not_of('0'); last != std::string_view::npos) {
        value.Tail = value.Tail.substr(0, last + 1);
    } else {
        value.Tail = {};
        value.Head = value.Head.substr(0, value.Head.find_last_not_of('0') + 1);
    }
    return true;
}

TExactExtended RoundByMpfr(const TDecimalValue& value)
{
    std::string decimal = value.Negative ? "-0." : "0.";
    decimal.reserve(decimal.size() + value.DigitCount() + 8);
    decimal.append(value.Head).append(value.Tail);
    decimal += 'e';
    decimal += std::to_string(value.Point);
    return RoundDecimalToExtended(decimal);
}

TExactExtended Round(bool negative, std::string_view integerDigits, std::string_view fractionDigits, int64_t exponent,
                     bool fastSteps, TExtRoundingPath& path)
{
    path = TExtRoundingPath::Trivial;
    TDecimalValue value;
    // Zero stays zero whatever the exponent.
    if (!SignificantDigits(negative, integerDigits, fractionDigits, exponent, value))
        return {SignedZero(negative), false};
    if (value.Point > kSurelyOverflows) {
        const Extended infinity = std::numeric_limits<Extended>::infinity();
        return {negative ? -infinity : infinity, true};
    }
    if (value.Point < kSurelyZero)
        return {SignedZero(negative), false};
    if (fastSteps) {
        if (const std::optional<TExactExtended> rounded = RoundDecimalFast(value, &CompareDecimalWithMidpoint, path))
            return *rounded;
    }
    path = TExtRoundingPath::Mpfr;
    return RoundByMpfr(value);
}

}  // namespace

TExactExtended ExactExtended(bool negative, std::string_view integerDigits, std::string_view fractionDigits,
                             int64_t exponent)
{
    TExtRoundingPath path;
    const TExactExtended result = Round(negative, integerDigits, fractionDigits, exponent, true, path);
    if (RoundingObserver)
        RoundingObserver->Rounded({negative, integerDigits, fractionDigits, exponent, result, path});
    return result;
}

TExactExtended ExactExtendedByMpfr(bool negative, std::string_view integerDigits, std::string_view fractionDigits,
                                   int64_t exponent)
{
    TExtRoundingPath path;
    return Round(negative, integerDigits, fractionDigits, exponent, false, path);
}

TExtRoundingObserver* SetExtRoundingObserver(TExtRoundingObserver* observer)
{
    return std::exchange(RoundingObserver, observer);
}

TValExtAnswers ValExtAllowedAnswers(std::string_view text)
{
    // A routine reads up to the first zero byte.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    TExtAlternative row;
    if (IsAccumulatedThirtyDigitRow(text, row)) {
        TValExtAnswers answers;
        answers.WellFormed = row.FirstCode == 0;
        answers.Add(row);
        return answers;
    }
    return TAnswerBuilder(text).Build();
}

int ValExtValueDigits(Extended value)
{
    if (__builtin_isnan(value) || __builtin_isinf(value))
        return 0;
    // The validators' 15 digits where they tell the value apart, more where they do not.
    return ValueDigits(value, ExactDigitsOf(value), nullptr);
}

std::string FormatValExtValue(Extended value)
{
    return FormatValExtValue(value, 15);
}

std::string FormatValExtValue(Extended value, int leastDigits)
{
    if (__builtin_isnan(value))
        return "NAN";
    if (__builtin_isinf(value))
        return value < 0 ? "-INF" : "INF";
    const TDecimalExpansion exact = ExactDigitsOf(value);
    TRoundedDigits rounded;
    const int needed = ValueDigits(value, exact, &rounded);
    const int digits = std::clamp(std::max(leastDigits, needed), 15, 21);
    if (digits != needed)
        rounded = RoundedDigits(exact, static_cast<std::size_t>(digits));
    return ScientificText(__builtin_signbit(value) != 0, rounded, FormatSettings().DecimalSeparator);
}

std::optional<int64_t> ValExtUnitsApart(Extended returned, Extended expected)
{
    if (!__builtin_isfinite(returned) || !__builtin_isfinite(expected))
        return std::nullopt;
    if (returned != 0 && expected != 0 && __builtin_signbit(returned) != __builtin_signbit(expected))
        return std::nullopt;
    const TUnitPlace from = UnitPlace(expected);
    const TUnitPlace to = UnitPlace(returned);
    const int32_t binades = to.Binade - from.Binade;
    if (binades == 0)
        return static_cast<int64_t>(to.Unit) - static_cast<int64_t>(from.Unit);
    // One binade apart the distance is 2^63 plus the difference of the units, which fits 63
    // bits only where that difference is negative; further apart it never does.
    if (binades == 1 && to.Unit < from.Unit)
        return static_cast<int64_t>((uint64_t{1} << 63) - (from.Unit - to.Unit));
    if (binades == -1 && from.Unit < to.Unit)
        return -static_cast<int64_t>((uint64_t{1} << 63) - (to.Unit - from.Unit));
    return std::nullopt;
}

std::string DescribeValExtAnswers(const TValExtAnswers& answers)
{
    return Describe(answers, 15, false);
}

std::string DescribeValExtAnswers(const TValExtAnswers& answers, Extended returned, bool withBounds)
{
    return Describe(answers, ValExtValueDigits(returned), withBounds);
}

namespace {

// The kind alone: what the findings are counted and grouped by, without the words that only
// the findings shown need.
TFindingKind FindingKindOf(const TValExtAnswers& answers, Extended value, int32_t code)
{
    if (answers.Allows(value, code))
        return TFindingKind::None;
    if (answers.AllowsByMagnitude(value, code))
        return TFindingKind::InexactNegative;
    if (answers.AllowsCode(code))
        return TFindingKind::ValueBeyondAllowance;
    if (code == 0 && answers.WellFormed && answers.OutOfRange)
        return TFindingKind::AcceptsOutOfRange;
    if (code != 0 && answers.WellFormed && !answers.OutOfRange)
        return TFindingKind::OverflowInRange;
    return TFindingKind::WrongErrorPosition;
}

}  // namespace

TFindingKind JudgeValExtKind(std::string_view text, Extended value, int32_t code)
{
    return FindingKindOf(ValExtAllowedAnswers(text), value, code);
}

TJudgment JudgeValExt(std::string_view text, Extended value, int32_t code)
{
    const TValExtAnswers answers = ValExtAllowedAnswers(text);
    TJudgment judgment;
    judgment.Kind = FindingKindOf(answers, value, code);
    switch (judgment.Kind) {
    case TFindingKind::None:
        return judgment;
    case TFindingKind::InexactNegative:
    case TFindingKind::ValueBeyondAllowance: {
        // Only the value is wrong: what it should be, to the returned value's digits.
        const bool inexactNegative = judgment.Kind == TFindingKind::InexactNegative;
        judgment.Expected = DescribeValExtAnswers(answers, value, !inexactNegative);
        for (int32_t i = 0; i < answers.AlternativeCount; ++i) {
            const TExtAlternative& alternative = answers.Alternatives[static_cast<std::size_t>(i)];
            if (code >= alternative.FirstCode && code <= alternative.LastCode &&
                alternative.Rule != TExtValueRule::Any) {
                judgment.Ulps = ValExtUnitsApart(value, alternative.Value);
                break;
            }
        }
        if (judgment.Ulps == 0)
            judgment.Ulps.reset();
        return judgment;
    }
    default:
        judgment.Expected = DescribeValExtAnswers(answers);
        return judgment;
    }
}

namespace {

// Within these decimal exponents of the leading digit a value is normal and more than a factor
// 10 below the largest: only values nearer the ends are rounded to tell their class.
constexpr int64_t kSurelyNormalLow = -4930;
constexpr int64_t kSurelyNormalHigh = 4931;

const char* ValueClass(bool negative, std::string_view integerDigits, std::string_view fractionDigits, int64_t exponent)
{
    const std::size_t integerFirst = integerDigits.find_first_not_of('0');
    const std::size_t fractionFirst = fractionDigits.find_first_not_of('0');
    if (integerFirst == std::string_view::npos && fractionFirst == std::string_view::npos)
        return "zero";
    // The value lies in [10^(k-1), 10^k).
    const int64_t k = integerFirst != std::string_view::npos
        ? exponent + static_cast<int64_t>(integerDigits.size() - integerFirst)
        : exponent - static_cast<int64_t>(fractionFirst);
    if (k >= kSurelyNormalLow && k <= kSurelyNormalHigh)
        return "normal";
    const TExactExtended exact = ExactExtended(negative, integerDigits, fractionDigits, exponent);
    if (exact.MayOverflow())
        return "beyond the largest";
    const Extended magnitude = exact.Value < 0 ? -exact.Value : exact.Value;
    if (magnitude < std::numeric_limits<Extended>::min())
        return "below the smallest normal";
    if (magnitude > std::numeric_limits<Extended>::max() / 10)
        return "within a factor 10 of the largest";
    return "normal";
}

const char* DigitsClass(std::string_view integerDigits, std::string_view fractionDigits)
{
    std::size_t significant = 0;
    const std::size_t integerFirst = integerDigits.find_first_not_of('0');
    if (integerFirst != std::string_view::npos)
        significant = integerDigits.size() - integerFirst + fractionDigits.size();
    else if (const std::size_t first = fractionDigits.find_first_not_of('0'); first != std::string_view::npos)
        significant = fractionDigits.size() - first;
    if (significant <= 19)
        return "1-19 digits";
    if (significant <= 40)
        return "20-40 digits";
    return "more than 40 digits";
}

const char* ExponentClass(bool negative, int64_t magnitude)
{
    static const char* const kPositive[] = {"exponent 0-9", "exponent 10-99", "exponent 100-999", "exponent 1000-9999",
                                            "exponent 10000 and more"};
    static const char* const kNegative[] = {"exponent -9 to -0", "exponent -99 to -10", "exponent -999 to -100",
                                            "exponent -9999 to -1000", "exponent -10000 and less"};
    std::size_t decade = 0;
    for (int64_t bound = 10; decade < 4 && magnitude >= bound; bound *= 10)
        ++decade;
    return negative ? kNegative[decade] : kPositive[decade];
}

// What stops a number before the end: nothing but blanks, or any other character.
const char* Stop(std::string_view rest)
{
    if (rest.empty())
        return "";
    return rest.find_first_not_of(' ') == std::string_view::npos ? ", then blanks" : ", then a bad character";
}

}  // namespace

std::string ValExtGroup(std::string_view text)
{
    // Leading blanks and a plus sign do not make a cause of their own: grouped apart, one cause
    // would fill the shown groups and hide another. Written into one string: every failing text
    // the shrinker tries is grouped.
    text = text.substr(0, text.find('\0'));
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && IsSign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }
    std::string group;
    group.reserve(96);
    group += negative ? "negative" : "positive";
    if (i == text.size())
        return group += ", no digit";
    const std::size_t integerStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const std::string_view integerDigits = text.substr(integerStart, i - integerStart);
    std::string_view fractionDigits;
    const bool point = i < text.size() && text[i] == '.';
    if (point) {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        fractionDigits = text.substr(fractionStart, i - fractionStart);
    }
    const char* pointWords = point ? ", a point" : "";
    if (integerDigits.empty() && fractionDigits.empty())
        return ((group += ", no digit") += pointWords) += Stop(text.substr(i));
    int64_t exponent = 0;
    const char* exponentWords = "";
    if (i < text.size() && IsExponentLetter(text[i])) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && IsSign(text[j]))
            negativeExponent = text[j++] == '-';
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                exponent = std::min(exponent * 10 + (text[j++] - '0'), kExponentCeiling);
            exponentWords = ExponentClass(negativeExponent, exponent);
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        } else {
            exponentWords = "an exponent without digits";
            i = j;
        }
    }
    const char* value = ValueClass(negative, integerDigits, fractionDigits, exponent);
    (group += ", ") += value;
    if (std::strcmp(value, "zero") != 0)
        (group += ", ") += DigitsClass(integerDigits, fractionDigits);
    group += pointWords;
    if (*exponentWords != '\0')
        (group += ", ") += exponentWords;
    return group += Stop(text.substr(i));
}

namespace {

TFindingKind OverflowKindOf(const TValExtAnswers& answers)
{
    if (answers.OutOfRange)
        return TFindingKind::None;
    return answers.WellFormed ? TFindingKind::OverflowInRange : TFindingKind::WrongErrorPosition;
}

}  // namespace

TFindingKind JudgeValExtOverflowKind(std::string_view text)
{
    return OverflowKindOf(ValExtAllowedAnswers(text));
}

TJudgment JudgeValExtOverflow(std::string_view text)
{
    const TValExtAnswers answers = ValExtAllowedAnswers(text);
    TJudgment judgment;
    judgment.Kind = OverflowKindOf(answers);
    if (judgment.Kind != TFindingKind::None)
        judgment.Expected = DescribeValExtAnswers(answers);
    return judgment;
}
