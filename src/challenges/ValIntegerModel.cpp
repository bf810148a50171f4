#include "challenges/ValIntegerModel.h"

#include "challenges/ValHexDigits.h"

namespace {

// The two challenges differ in width and in one choice the ValInt64 table closes and the
// ValLong table leaves open: whether a routine may take a last decimal digit that carries the
// magnitude past the range but not past the width, when the magnitude before it was already
// above a tenth of the largest value.
struct TIntegerRules {
    int Width;
    bool MayHoldPastTenth;
};
constexpr TIntegerRules kValLongRules = {32, true};
constexpr TIntegerRules kValInt64Rules = {64, false};

class TAllowanceBuilder {
public:
    TAllowanceBuilder(int width, bool negative) : FWidth(width), FNegative(negative) {}

    // The magnitude wrapped to the width with the sign applied, read as signed.
    int64_t ValueOf(uint64_t magnitude) const
    {
        uint64_t pattern = magnitude;
        if (FNegative)
            pattern = 0 - pattern;
        if (FWidth == 32)
            return static_cast<int32_t>(static_cast<uint32_t>(pattern));
        return static_cast<int64_t>(pattern);
    }
    TAllowanceBuilder& Allow(std::size_t position, uint64_t magnitude)
    {
        FAllowance.Answers[FAllowance.Count++] = {static_cast<int32_t>(position), ValueOf(magnitude)};
        return *this;
    }
    TIntegerAllowance Done(TIntegerTextClass textClass)
    {
        FAllowance.Class = textClass;
        return FAllowance;
    }

private:
    int FWidth;
    bool FNegative;
    TIntegerAllowance FAllowance;
};

int DigitValue(unsigned char c, bool hex)
{
    if (hex)
        return HexDigitValue(c);
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

TIntegerAllowance Allowance(std::string_view text, const TIntegerRules& rules)
{
    // The routine sees the text up to its first zero byte.
    text = text.substr(0, text.find('\0'));
    const std::size_t n = text.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };

    std::size_t i = 0;
    while (i < n && at(i) == ' ')
        ++i;
    bool negative = false;
    if (i < n && (at(i) == '+' || at(i) == '-')) {
        negative = at(i) == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (at(i) == '$' || at(i) == 'x' || at(i) == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
        hex = true;
        i += 2;
    }

    TAllowanceBuilder answer(rules.Width, negative);
    const unsigned base = hex ? 16 : 10;
    const uint64_t widthMax = ~uint64_t{0} >> (64 - rules.Width);
    const uint64_t signedMax = widthMax >> 1;
    // Hexadecimal digits give the bit pattern, so only the width bounds them; decimal ones the
    // signed range, one further below zero.
    const uint64_t rangeMax = hex ? widthMax : signedMax + (negative ? 1 : 0);
    const uint64_t tenth = signedMax / 10;

    const std::size_t firstDigit = i;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = DigitValue(at(i), hex);
        if (digit < 0)
            return answer.Allow(i + 1, magnitude).Done(TIntegerTextClass::Malformed);
        // The magnitude stays within the width, so the next one past 64 bits is past every limit.
        uint64_t next = 0;
        const bool beyond64 = __builtin_mul_overflow(magnitude, base, &next) ||
            __builtin_add_overflow(next, static_cast<unsigned>(digit), &next);
        if (!beyond64 && next <= rangeMax) {
            magnitude = next;
            continue;
        }
        // The digit at position i + 1 carries the magnitude out of range.
        bool digitsToTheEnd = true;
        for (std::size_t j = i + 1; j < n; ++j)
            digitsToTheEnd = digitsToTheEnd && DigitValue(at(j), hex) >= 0;
        const TIntegerTextClass textClass =
            digitsToTheEnd ? TIntegerTextClass::OutOfRange : TIntegerTextClass::Malformed;
        const std::size_t breakPosition = i + 1;
        // A digit that does not fit the width is never taken.
        if (beyond64 || next > widthMax)
            return answer.Allow(breakPosition, magnitude).Done(textClass);
        // With more characters after it, a routine may have taken the digit or not, and may
        // test the range when its digits end, on the next character.
        if (i + 1 < n)
            return answer.Allow(breakPosition, magnitude)
                .Allow(breakPosition, next)
                .Allow(breakPosition + 1, next)
                .Done(textClass);
        // The last digit is taken, and held wrapped, just past the limits; after a magnitude
        // above a tenth of the largest value the ValInt64 table does not take it, the ValLong
        // table leaves that open.
        if (magnitude <= tenth)
            return answer.Allow(breakPosition, next).Done(textClass);
        answer.Allow(breakPosition, magnitude);
        if (rules.MayHoldPastTenth)
            answer.Allow(breakPosition, next);
        return answer.Done(textClass);
    }
    if (i == firstDigit)
        return answer.Allow(i + 1, 0).Done(TIntegerTextClass::Malformed);
    return answer.Allow(0, magnitude).Done(TIntegerTextClass::InRange);
}

std::string Alternatives(const std::string* items, int count)
{
    std::string out;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            out += k + 1 == count ? " or " : ", ";
        out += items[k];
    }
    return out;
}

}  // namespace

std::string IntegerGroup(std::string_view text, int width)
{
    // Leading blanks and the spelling of a sign or a prefix do not make a cause of their own:
    // grouped apart, one cause would fill the shown groups and hide another.
    text = text.substr(0, text.find('\0'));
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    const char* sign = "positive";
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            sign = "negative";
        ++i;
    }
    const char* base = "decimal";
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = "hexadecimal";
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = "hexadecimal";
        hex = true;
        i += 2;
    }
    const std::size_t firstDigit = i;
    while (i < n && DigitValue(static_cast<unsigned char>(text[i]), hex) >= 0)
        ++i;
    // The digits of the largest value: 2147483647, 9223372036854775807, FFFFFFFF, ...
    const std::size_t limitDigits = hex ? static_cast<std::size_t>(width / 4) : (width == 32 ? 10 : 19);
    const char* digits = "no digit";
    if (i > firstDigit) {
        std::size_t first = firstDigit;
        while (first + 1 < i && text[first] == '0')
            ++first;
        const std::size_t significant = i - first;
        digits = significant < limitDigits ? "fewer digits than the limit"
            : significant == limitDigits   ? "as many digits as the limit"
                                           : "more digits than the limit";
    }
    const std::string_view rest = text.substr(i);
    const char* const then = rest.empty()                       ? "nothing"
        : rest.find_first_not_of(' ') == std::string_view::npos ? "blanks"
                                                                : "a bad character";
    return std::string(base) + ", " + sign + ", " + digits + ", then " + then;
}

bool TIntegerAllowance::Allows(int32_t code, int64_t value) const
{
    for (int32_t k = 0; k < Count; ++k)
        if (Answers[k].Code == code && Answers[k].Value == value)
            return true;
    return false;
}

bool TIntegerAllowance::AllowsCode(int32_t code) const
{
    for (int32_t k = 0; k < Count; ++k)
        if (Answers[k].Code == code)
            return true;
    return false;
}

TIntegerAllowance ValLongAllowance(std::string_view text)
{
    return Allowance(text, kValLongRules);
}

TIntegerAllowance ValInt64Allowance(std::string_view text)
{
    return Allowance(text, kValInt64Rules);
}

std::string DescribeAllowance(const TIntegerAllowance& allowance)
{
    // Answers come grouped by code, codes in increasing order; codes that allow the same
    // values share one "Value ... Code ..." group.
    struct TGroup {
        std::string Values[3];
        int ValueCount = 0;
        std::string Codes[3];
        int CodeCount = 0;
    };
    TGroup groups[3];
    int groupCount = 0;
    std::string codeValues[3][3];
    int codeValueCount[3] = {};
    int32_t codes[3];
    int codeCount = 0;
    for (int32_t k = 0; k < allowance.Count; ++k) {
        const TIntegerAnswer& a = allowance.Answers[k];
        int c = 0;
        while (c < codeCount && codes[c] != a.Code)
            ++c;
        if (c == codeCount)
            codes[codeCount++] = a.Code;
        codeValues[c][codeValueCount[c]++] = std::to_string(a.Value);
    }
    for (int c = 0; c < codeCount; ++c) {
        int g = 0;
        auto sameValues = [&](const TGroup& group) {
            if (group.ValueCount != codeValueCount[c])
                return false;
            for (int v = 0; v < group.ValueCount; ++v)
                if (group.Values[v] != codeValues[c][v])
                    return false;
            return true;
        };
        while (g < groupCount && !sameValues(groups[g]))
            ++g;
        if (g == groupCount) {
            for (int v = 0; v < codeValueCount[c]; ++v)
                groups[g].Values[v] = codeValues[c][v];
            groups[g].ValueCount = codeValueCount[c];
            ++groupCount;
        }
        groups[g].Codes[groups[g].CodeCount++] = std::to_string(codes[c]);
    }
    std::string out;
    for (int g = 0; g < groupCount; ++g) {
        if (g > 0)
            out += ", or ";
        out += "Value " + Alternatives(groups[g].Values, groups[g].ValueCount) + " Code " +
            Alternatives(groups[g].Codes, groups[g].CodeCount);
    }
    return out;
}

TFindingKind IntegerFindingKind(const TIntegerAllowance& allowance, int32_t code, int64_t value)
{
    if (allowance.Allows(code, value))
        return TFindingKind::None;
    if (allowance.AllowsCode(code))
        return TFindingKind::ValueBeyondAllowance;
    if (allowance.Class == TIntegerTextClass::InRange)
        return TFindingKind::OverflowInRange;
    if (allowance.Class == TIntegerTextClass::OutOfRange && code == 0)
        return TFindingKind::AcceptsOutOfRange;
    return TFindingKind::WrongErrorPosition;
}

TJudgment JudgeIntegerAnswer(const TIntegerAllowance& allowance, int32_t code, int64_t value)
{
    TJudgment judgment;
    judgment.Kind = IntegerFindingKind(allowance, code, value);
    if (!judgment.Accepted())
        judgment.Expected = DescribeAllowance(allowance);
    return judgment;
}

TJudgment JudgeValLong(std::string_view text, int32_t value, int32_t code)
{
    return JudgeIntegerAnswer(ValLongAllowance(text), code, value);
}

TJudgment JudgeValInt64(std::string_view text, int64_t value, int32_t code)
{
    return JudgeIntegerAnswer(ValInt64Allowance(text), code, value);
}
