/*
 * Tests a candidate text-to-extended routine by feeding it fixed rows and generated number texts
 * and comparing its value and error position with the expected ones. Each validator wraps the
 * candidate's address and the callback in its own checker, passes texts through it and returns the
 * checker's verdict. The first concentrates on syntax and error positions, the second on integers
 * near zero and around the 32-bit limits, the third on a wide range of magnitudes, the fourth on
 * three tiny texts. The row tables are read outside the validators too: the exact model searches
 * one of them.
 */
#include "challenges/ValExtValidators.h"

#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "challenges/ValValidationKit.h"

// The result is significand / 2^63 times 2^exponent, so the top bit of the significand is the
// explicit integer bit and must be set for a normal number. For ExtTenth, 0xCCCCCCCCCCCCCCCD /
// 2^63 is about 1.6, and 1.6 times 2^-4 gives 0.1; the stored exponent is -4 + 16383 = 16379.
Extended ExtendedFromBits(uint64_t significand, int32_t exponent, bool negative)
{
    // x87 layout, little-endian: 64-bit significand, then sign bit and 15-bit biased exponent.
    const uint16_t signAndExponent = static_cast<uint16_t>((negative ? 0x8000 : 0) | ((exponent + 16383) & 0x7FFF));
    // An Extended occupies 16 bytes but only 10 carry the value; zeroing the array gives the
    // padding a defined content.
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    Extended value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

const Extended ExtTenth = ExtendedFromBits(0xCCCCCCCCCCCCCCCDull, -4);
// One unit in the last place below the nearest extended value, whose significand ends in F077. A
// long double literal would round to that neighbour and change what the rows demand.
const Extended ExtThirtyDigits = ExtendedFromBits(0xC77487FB61B9F076ull, 96);

std::span<const TValExtRow> ValExtPointsAndLimitsRows()
{
    // Static storage keeps the returned span valid after the call. The columns are text, expected
    // value and expected position, with 0 for success.
    static const TValExtRow rows[] = {
        {".", 0, 1},
        {"..", 0, 2},
        {" .", 0, 2},
        {".1", ExtTenth, 0},
        {"0.", 0, 0},
        {"1.", 1, 0},
        {"+", 0, 2},
        {"-", 0, 2},
        {"9999999999999999", 9999999999999999.0L, 0},
        {"-9999999999999999", -9999999999999999.0L, 0},
        {"2147483647", 2147483647.0L, 0},
        {"2147483648", 2147483648.0L, 0},
        {"2147483649", 2147483649.0L, 0},
        {"-2147483647", -2147483647.0L, 0},
        {"-2147483648", -2147483648.0L, 0},
        {"-2147483649", -2147483649.0L, 0},
    };
    return rows;
}

// The exact model finds its exception for the negative thirty-digit texts by looking here for rows
// whose value is -ExtThirtyDigits, so changing those rows changes its judgments as well.
std::span<const TValExtRow> ValExtExponentsAndSignsRows()
{
    // An exponent with no mantissa digits counts as zero ("e0", "-e+1"), while an exponent without
    // digits fails where a digit was due: "1e" keeps the value 1 and reports 3, the terminator.
    static const TValExtRow rows[] = {
        {"e0", 0, 0},
        {"1e", 1, 3},
        {"ex", 0, 2},
        {"1e0", 1, 0},
        {"1e1", 10, 0},
        {"1eX", 1, 3},
        {"ee", 0, 2},
        {"123456789012345678901234567890", ExtThirtyDigits, 0},
        {"-123456789012345678901234567890", -ExtThirtyDigits, 0},
        {"123456789012345678901234567890x", ExtThirtyDigits, 31},
        {"-123456789012345678901234567890x", -ExtThirtyDigits, 32},
        {"+", 0, 2},
        {"-", 0, 2},
        {"++", 0, 2},
        {"--", 0, 2},
        {"+-", 0, 2},
        {"-+", 0, 2},
        {"++1", 0, 2},
        {"--1", 0, 2},
        {"+-1", 0, 2},
        {"-+1", 0, 2},
        {"+e", 0, 3},
        {"-e", 0, 3},
        {"+e+1", 0, 0},
        {"-e+1", 0, 0},
        {"+e-1", 0, 0},
        {"-e-1", 0, 0},
        {"+e++1", 0, 4},
        {"+e+-1", 0, 4},
        {"+e 1", 0, 3},
    };
    return rows;
}

namespace {

// The integer ranges of validator 2 must convert to the exact value, not merely a close one.
struct TValExtExactTraits {
    using TValue = Extended;
    using TFunction = TValExtFunction;
    static constexpr bool kCopiedTextComparesValue = false;
    // Plain equality lets either zero match the other and rejects a NaN.
    static bool Matches(TValue returned, TValue expected) { return returned == expected; }
};
using TValExtExactChecker = TValChecker<TValExtExactTraits>;

template <class TChecker>
void CheckRows(TChecker& check, std::span<const TValExtRow> rows)
{
    for (const TValExtRow& row : rows)
        check.CheckCall(row.Text, row.Value, row.Position);
}

// Rewrites text as prefix + dec(v) + suffix in place; after the first texts no allocation is
// needed, which matters in the families of a hundred thousand texts.
void SetDecimalText(std::string& text, std::string_view prefix, int64_t v, std::string_view suffix = {})
{
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room
    // and its error code needs no check.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, v);
    // This overwrites the old content, so neither prefix nor suffix may be a view into text.
    text.assign(prefix);
    text.append(digits, result.ptr);
    text.append(suffix);
}

// The characters that may begin a number: blank, signs, digits and the exponent letters.
bool MayBeginNumber(unsigned char c)
{
    // The point is left out, so it is tested as a bad first character too; position 1 for "." and
    // 2 for " ." agree with the table rows.
    return c == ' ' || c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
}

}  // namespace

bool ValExtValidator1(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 10;
    TValExtChecker check(address, callback);

    check.CheckCall(std::string_view(), 0, 1);
    check.Progress(1, kTotal);

    // The failure lies at the terminator: three blanks give position 4.
    for (int32_t blanks = 1; blanks <= 19; ++blanks)
        check.CheckCall(std::string(static_cast<std::size_t>(blanks), ' '), 0, blanks + 1);
    check.Progress(2, kTotal);

    // The zero byte is one of these characters: the candidate then sees an empty text.
    std::string text;
    // The counter is an int because an unsigned char would wrap after 255 and the loop would never
    // end.
    for (int c = 0; c <= 255; ++c)
        if (!MayBeginNumber(static_cast<unsigned char>(c))) {
            text.assign(1, static_cast<char>(c));
            check.CheckCall(text, 0, 1);
        }
    check.Progress(3, kTotal);

    for (int c = 0; c <= 255; ++c)
        if (!MayBeginNumber(static_cast<unsigned char>(c))) {
            // With the zero byte the candidate sees a single blank, for which 2 is also the right
            // position.
            text.assign(1, ' ');
            text += static_cast<char>(c);
            check.CheckCall(text, 0, 2);
        }
    check.Progress(4, kTotal);

    const std::span<const TValExtRow> pointsAndLimits = ValExtPointsAndLimitsRows();
    CheckRows(check, pointsAndLimits);
    check.Progress(5, kTotal);

    // dec(n) followed by one or two characters that end the number: the first of them is the
    // position, and the value read so far is the result.
    struct TSuffixFamily {
        const char* Suffix;
        // How far the first suffix character lies before the end of the text: "42zz" has size 4,
        // less 1 gives position 3.
        int32_t PositionFromEnd;
    };
    const TSuffixFamily families[] = {{" ", 0}, {"z", 0}, {"  ", 1}, {"zz", 1}};
    int32_t step = 6;
    for (const TSuffixFamily& family : families) {
        for (int32_t n = 0; n <= 999; ++n) {
            SetDecimalText(text, {}, n, family.Suffix);
            check.CheckCall(text, n, static_cast<int32_t>(text.size()) - family.PositionFromEnd);
        }
        check.Progress(step++, kTotal);
    }

    const std::span<const TValExtRow> exponentsAndSigns = ValExtExponentsAndSignsRows();
    CheckRows(check, exponentsAndSigns);
    check.Progress(10, kTotal);

    // The sign must be applied to the value even when the text fails later on.
    check.CheckCall("-1x", -1, 3);
    check.Progress(11, kTotal);
    return check.Verdict();
}

bool ValExtValidator2(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 8;
    TValExtExactChecker check(address, callback);
    std::string text;

    // The model's IsExactIntegerRow repeats the ranges this validator compares by value; change
    // both together.
    for (int64_t i = -99999; i <= 99999; ++i) {
        SetDecimalText(text, {}, i);
        check.CheckCall(text, static_cast<Extended>(i), 0);
    }
    check.Progress(1, kTotal);

    for (int64_t i = -99999; i <= 99999; ++i) {
        SetDecimalText(text, "  ", i);
        check.CheckCall(text, static_cast<Extended>(i), 0);
    }
    check.Progress(2, kTotal);

    // Just past the 32-bit limits only the position counts; just inside them the value too.
    for (int64_t v = 2147483648; v <= 2147583646; ++v) {
        SetDecimalText(text, {}, v);
        check.CheckPosition(text, 0);
    }
    check.Progress(3, kTotal);

    // These loops skip 2147483647 and -2147483648 themselves, which the first validator's rows
    // cover.
    for (int64_t v = 2147483646; v >= 2147383648; --v) {
        SetDecimalText(text, {}, v);
        check.CheckCall(text, static_cast<Extended>(v), 0);
    }
    check.Progress(4, kTotal);

    for (int64_t v = -2147483647; v <= -2147383649; ++v) {
        SetDecimalText(text, {}, v);
        check.CheckCall(text, static_cast<Extended>(v), 0);
    }
    check.Progress(5, kTotal);

    for (int64_t v = -2147483649; v >= -2147583647; --v) {
        SetDecimalText(text, {}, v);
        check.CheckPosition(text, 0);
    }
    check.Progress(6, kTotal);

    // The texts run from 1.0001^2 to 1.0001^10000, about 2.718. Formatting rounds h, so this exact
    // checker could not fairly compare the value and only the position is tested.
    const Extended growth = 1.0001L;
    Extended h = growth;
    for (int32_t k = 0; k < 9999; ++k) {
        h = ExtMul(h, growth);
        check.CheckPosition(FormatGeneral(h), 0);
    }
    check.Progress(7, kTotal);
    return check.Verdict();
}

bool ValExtValidator3(TCodePointer address, TZentakChallengeCallback& callback)
{
    constexpr int32_t kTotal = 15624;
    // x stays positive, so the kit's comparison is |returned - x| <= x / 10^14; the texts carry
    // 15 significant digits and the allowance absorbs that rounding.
    TValExtChecker check(address, callback);
    const Extended growth = 1.001L;
    Extended x = growth;
    int32_t step = 0;
    // x climbs from 1.001^2 to about 1E434, well past the range of a double. Rounding errors
    // gathered in x do no harm, since each text is made from the very x it is compared with.
    for (int32_t i = 0; i <= 999999; ++i) {
        x = ExtMul(x, growth);
        check.CheckCall(FormatGeneral(x), x, 0);
        if (i % 64 == 0)
            check.Progress(++step, kTotal);
    }
    return check.Verdict();
}

bool ValExtValidator4(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValExtChecker check(address, callback);
    // The position is the second argument here, whereas CheckCall takes it last.
    check.CheckCopiedText("", 1, 0);
    check.CheckCopiedText(" ", 2, 0);
    check.CheckCopiedText("0", 0, 0);
    return check.Verdict();
}
