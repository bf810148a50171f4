/*
 * Checks the number texts that GenerateValText makes for a kind, a seed and an index k, and the
 * exact midpoints that ExactMidpointText writes. ReadInteger and ReadFloat turn a text into a
 * shape, Fits turns the shapes into a set of family names, and the tests compare that set with the
 * family the generator reports. The tests share constants but no mutable state, so they can run in
 * any order. NearMidpoint and the last test change the floating-point rounding mode for a moment
 * and restore it before anything else is computed. The float checks rely on glibc's strtold and on
 * a long double with a 64-bit significand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "challenges/ValTextGenerator.h"
#include "platform/WideInteger.h"

// The texts are judged here by a small reader of their own: the shape of an integer or float
// text, its magnitude and its exponent, independent of how the generator built them.
namespace {

constexpr TValTextKind kKinds[] = {TValTextKind::ValLong, TValTextKind::ValInt64, TValTextKind::ValExt};
constexpr uint64_t kSeed = 20;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What ReadInteger found in a text. Zeros in front are counted apart from the number itself, so
// "-$00FF" gives Hex, Negative, Digits "FF" and LeadingZeros 2, while "000" gives Digits "0" and
// LeadingZeros 2.
struct TIntegerShape {
    bool Hex = false;
    bool Negative = false;
    std::string Digits;  // without leading zeros; "0" for zero
    std::size_t LeadingZeros = 0;
};

// blanks, sign, ["$" | "x" | "X" | "0x" | "0X"], digits, and one of the suffixes the fixed
// tables use ("", " ", "z", "  ", "zz").
bool ReadInteger(std::string_view text, bool hexAllowed, TIntegerShape& shape)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        shape.Negative = text[i++] == '-';
    const std::string_view rest = text.substr(i);
    // A prefix counts only if a hexadecimal digit follows it. A bare "0x" therefore stays decimal:
    // the digit 0 is read, "x" is left as the suffix, and the text is refused below. Likewise "$"
    // alone ends with no digits at all.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (hexAllowed && rest.substr(0, prefix.size()) == prefix && rest.size() > prefix.size() &&
            IsHexDigit(rest[prefix.size()])) {
            shape.Hex = true;
            i += prefix.size();
            break;
        }
    const std::size_t begin = i;
    // The prefix decides which digits are taken: in "12AB" the decimal scan stops at "A", and "AB"
    // is then no accepted suffix.
    while (i < text.size() && (shape.Hex ? IsHexDigit(text[i]) : IsDigit(text[i])))
        ++i;
    if (i == begin)
        return false;
    std::string_view digits = text.substr(begin, i - begin);
    // The last digit is kept even if it is a zero, so Digits is not empty after a successful read.
    while (digits.size() > 1 && digits[0] == '0') {
        digits.remove_prefix(1);
        ++shape.LeadingZeros;
    }
    shape.Digits = std::string(digits);
    const std::string_view suffix = text.substr(i);
    return suffix.empty() || suffix == " " || suffix == "z" || suffix == "  " || suffix == "zz";
}

// Computes the absolute value of the digits; the sign stays in the shape. On false, value is left
// as it was and must not be used.
bool Magnitude(const TIntegerShape& shape, TUInt128& value)
{
    // Thirty digits cannot overflow 128 bits: 16^30 is 2^120, and 10^30 is smaller still. Longer
    // texts are far beyond every bound in IsBoundary if their leading zeros are already stripped,
    // as they are here.
    if (shape.Digits.size() > 30)
        return false;
    value = 0;
    for (const char c : shape.Digits) {
        // Setting bit 0x20 folds upper-case letters to lower case, so both 'B' and 'b' give 1 + 10
        // = 11.
        const int d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * (shape.Hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    return true;
}

// Accepts a distance of up to 4 on either side of a bound. For 2^31 = 2147483648 that means
// 2147483644 to 2147483652. The value is a magnitude, so -2147483649 counts as near 2^31 too.
bool IsBoundary(TUInt128 value)
{
    const TUInt128 bounds[] = {TUInt128(1) << 31, TUInt128(1) << 32, TUInt128(1) << 63,      TUInt128(1) << 64,
                               1000000000ull,     10000000000ull,    1000000000000000000ull, 10000000000000000000ull};
    for (const TUInt128 bound : bounds)
        if (value + 4 >= bound && value <= bound + 4)
            return true;
    return false;
}

// What ReadFloat found in a text. Digits counts all digits of the mantissa, zeros in front
// included, whereas SignificantDigits stays 0 for a zero mantissa. The exponent is kept as text
// because it may be too long for any integer type.
struct TFloatShape {
    int SignificantDigits = 0;  // from the first non-zero digit on, trailing zeros included
    int Digits = 0;
    bool HasExponent = false;
    std::string Exponent;  // its digits without leading zeros
    bool NegativeExponent = false;
    int Leading = 0;  // decimal exponent of the first non-zero digit (0 if none)
};

// blanks, sign, digits, ['.' digits], [('e' | 'E') sign digits]
bool ReadFloat(std::string_view text, TFloatShape& shape)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool seenNonZero = false;
    bool afterPoint = false;
    int before = 0;
    int zerosAfterPoint = 0;
    for (; i < text.size(); ++i) {
        // Only the first point is accepted. A second one ends the scan as any other character
        // would, and the final length check then refuses the text.
        if (text[i] == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(text[i]))
            break;
        ++shape.Digits;
        if (text[i] != '0' && !seenNonZero) {
            seenNonZero = true;
            // Provisional exponent for a number below one: in "0.0012" two zeros follow the point
            // before the 1, which gives -3, as in 1.2e-3. Zeros before the point do not count.
            shape.Leading = afterPoint ? -zerosAfterPoint - 1 : 0;
        }
        if (seenNonZero)
            ++shape.SignificantDigits;
        // Counts integer digits from the first non-zero one on, so "0012.5" gives 2, not 4.
        if (!afterPoint && seenNonZero)
            ++before;
        if (afterPoint && !seenNonZero)
            ++zerosAfterPoint;
    }
    // With digits before the point, the exponent follows from their number: "123.4" has three, so
    // Leading is 2. It can be set only now, when the integer part has been read to its end.
    if (seenNonZero && before > 0)
        shape.Leading = before - 1;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        shape.HasExponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            shape.NegativeExponent = text[i++] == '-';
        const std::size_t begin = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        // An exponent letter needs at least one digit after its optional sign, so "1e" and "1e+"
        // are refused.
        if (i == begin)
            return false;
        std::string_view digits = text.substr(begin, i - begin);
        while (digits.size() > 1 && digits[0] == '0')
            digits.remove_prefix(1);
        shape.Exponent = std::string(digits);
    }
    // Unlike ReadInteger, no suffix is tolerated: the float has to reach the end of the text.
    return i == text.size();
}

// Takes an exponent of either sign and accepts a distance of up to 6 from an edge, so 4926 to 4938
// and -4938 to -4926 both count as near 4932.
bool NearEdge(int64_t exponent)
{
    for (const int64_t edge : {4932, 4951, 5120})
        if (std::llabs(std::llabs(exponent) - edge) <= 6)
            return true;
    return false;
}

// The limits of the extended range and their neighbours, and the neighbours of one, either sign.
bool IsExtendedBoundary(long double value)
{
    const long double max = std::numeric_limits<long double>::max();
    const long double minNormal = std::numeric_limits<long double>::min();
    const long double minDenormal = std::numeric_limits<long double>::denorm_min();
    const long double values[] = {
        max,
        std::nextafter(max, 0.0L),
        std::ldexp(1.0L, 16383),
        minNormal,
        std::nextafter(minNormal, 1.0L),
        std::nextafter(minNormal, 0.0L),
        minDenormal,
        2 * minDenormal,
        std::nextafter(1.0L, 0.0L),
        std::nextafter(1.0L, 2.0L),
    };
    // Exact comparison is intended: the texts of these values carry enough digits for strtold to
    // return the very same value. One itself is not in the list, only its two neighbours.
    for (const long double v : values)
        if (value == v || value == -v)
            return true;
    return false;
}

// The significant digits of a float text, without leading and trailing zeros, and the position
// of the point: the value is 0.digits * 10^point.
bool ReadExpansion(std::string_view text, std::string& digits, int64_t& point)
{
    // If the text holds nothing but blanks and signs, this is npos. Both the loop and the exponent
    // check are then skipped, and the empty digit string is refused further down.
    std::size_t i = text.find_first_not_of(" +-");
    digits.clear();
    point = 0;
    bool afterPoint = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !afterPoint)
            afterPoint = true;
        else if (IsDigit(text[i])) {
            digits += text[i];
            // Each digit before the point moves the point one place, leading zeros included; they
            // are taken off again once the first significant digit is known.
            point += afterPoint ? 0 : 1;
        } else
            break;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::string_view exponent = text.substr(i + 1);
        // Eighteen characters always fit in 64 bits, so atoll cannot overflow. A text with a
        // longer exponent has no expansion here.
        if (exponent.size() > 18)
            return false;
        point += std::atoll(std::string(exponent).c_str());
    }
    const std::size_t first = digits.find_first_not_of('0');
    // A zero has no significant digit to line up with, so it gets no expansion.
    if (first == std::string::npos)
        return false;
    // For "0.0012" the digits are "00012" and point is 1. Dropping three zeros leaves "12" and 1 -
    // 3 = -2, that is 0.12 * 10^-2. For "12.5e3" the result is "125" and 2 + 3 = 5.
    point -= static_cast<int64_t>(first);
    digits = digits.substr(first, digits.find_last_not_of('0') + 1 - first);
    return true;
}

// Whether the text agrees with the exact midpoint of the two extended values around it (glibc
// finds them: it rounds exactly) in at least 18 significant digits.
bool NearMidpoint(const std::string& text)
{
    // The sign is dropped because rounding downwards would take a negative value away from zero,
    // to the wrong neighbour. The min keeps substr from throwing if the search returns npos.
    const std::string magnitude = text.substr(std::min(text.size(), text.find_first_not_of(" +-")));
    const int mode = std::fegetround();
    // Rounding down gives the extended value at or just below the text. It also keeps a text
    // beyond the range finite, at the largest value, so there is still a significand to work with.
    std::fesetround(FE_DOWNWARD);
    const long double low = std::strtold(magnitude.c_str(), nullptr);
    std::fesetround(mode);
    // low = significand * 2^exponent, at the spacing of the extended values there.
    constexpr int kMinExponent = -16445;
    int binary = 0;
    // frexp returns a fraction in [0.5, 1), so a 64-bit significand goes with the exponent binary
    // - 64. For 1.0, binary is 1, the exponent is -63 and the significand 2^63. Zero and the
    // denormals share the fixed smallest exponent instead, with a significand below 2^63.
    std::frexp(low, &binary);
    const int exponent = low == 0 || binary - 64 < kMinExponent ? kMinExponent : binary - 64;
    // Scaling by a power of two is exact here and yields an integer below 2^64, so the cast loses
    // nothing.
    const auto significand = static_cast<uint64_t>(std::ldexp(low, -exponent));
    std::string digits, midpointDigits;
    int64_t point, midpointPoint;
    // Equal digits mean nearness only if the point is in the same place: "15" and "1.5" share
    // their digits but not their size.
    if (!ReadExpansion(magnitude, digits, point) ||
        !ReadExpansion(ExactMidpointText(significand, exponent), midpointDigits, midpointPoint) ||
        point != midpointPoint)
        return false;
    std::size_t same = 0;
    while (same < digits.size() && same < midpointDigits.size() && digits[same] == midpointDigits[same])
        ++same;
    // Trailing zeros are already trimmed, so a text with fewer than 18 significant digits left
    // never passes.
    return same >= 18;
}

// The families a text fits, by its looks alone; they overlap (a random float may also be near a
// midpoint). The malformed texts are checked against their base text separately.
std::set<std::string> Fits(TValTextKind kind, const std::string& text)
{
    // The names inserted here must be the strings ValTextFamilyName returns, since the tests look
    // a family up in this set by that name.
    std::set<std::string> fits;
    TIntegerShape integer;
    if (ReadInteger(text, true, integer)) {
        fits.insert("random integer");
        TUInt128 value;
        // Hexadecimal bounds are not counted for ValExt. Magnitude has to come before IsBoundary,
        // which reads the value it sets.
        if ((kind != TValTextKind::ValExt || !integer.Hex) && Magnitude(integer, value) && IsBoundary(value))
            fits.insert("boundary");
    }
    TFloatShape shape;
    // The integer kinds stop here. A plain integer of kind ValExt goes on, since it reads as a
    // float as well: "2147483648" fits "random integer", "boundary" and "random float".
    if (kind != TValTextKind::ValExt || !ReadFloat(text, shape))
        return fits;
    fits.insert("random float");
    if (IsExtendedBoundary(std::strtold(text.c_str(), nullptr)))
        fits.insert("boundary");
    if (shape.Digits >= 100)
        fits.insert("long digits");
    if (shape.HasExponent) {
        // An exponent of ten or more digits is beyond every edge and might not fit atoll, so it
        // counts as an edge without being converted.
        const bool huge = shape.Exponent.size() >= 10;
        const int64_t exponent = huge ? 0 : std::atoll(shape.Exponent.c_str()) * (shape.NegativeExponent ? -1 : 1);
        // The exponent as written and the decimal exponent of the value are both tried. In
        // "12345678901e4922" the written 4922 is 10 away from 4932, but Leading is 10 and the sum
        // hits it. A zero mantissa has only its written exponent.
        if (huge || NearEdge(exponent) || (shape.SignificantDigits > 0 && NearEdge(exponent + shape.Leading)))
            fits.insert("exponent edge");
    }
    if (NearMidpoint(text))
        fits.insert("midpoint");
    return fits;
}

// Returns the texts for k = 0 to count - 1 in order, so an index into the result is the k that
// made the text.
std::vector<TValText> Generate(TValTextKind kind, uint64_t seed, uint64_t count)
{
    std::vector<TValText> texts;
    for (uint64_t k = 0; k < count; ++k)
        texts.push_back(GenerateValText(kind, seed, k));
    return texts;
}

// Folds one text into a running hash; the caller passes the previous result back in. Unsigned
// multiplication wraps, as the hash needs.
uint64_t Fnv(uint64_t hash, std::string_view text)
{
    for (const char c : text) {
        // The cast makes the result the same whether char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    // Marks the end of the text, so that "ab" followed by "c" hashes differently from "a" followed
    // by "bc".
    return hash ^ 0xFF;
}

TEST(ValTextGeneratorTest, TextKIsAPureFunctionOfKindSeedAndK)
{
    for (const TValTextKind kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::vector<TValText> forward = Generate(kind, kSeed, 3000);
        // In reverse and in chunks from the middle, as workers make them.
        for (std::size_t k = 3000; k-- > 0;)
            ASSERT_EQ(GenerateValText(kind, kSeed, k).Text, forward[k].Text) << k;
        // The other fields are compared over a stretch of 100 texts only; the loop above covers
        // Text for every k.
        for (std::size_t k = 1500; k < 1600; ++k) {
            const TValText again = GenerateValText(kind, kSeed, k);
            EXPECT_EQ(again.Family, forward[k].Family);
            EXPECT_EQ(again.Base, forward[k].Base);
            EXPECT_EQ(again.Position, forward[k].Position);
        }
        // Another seed gives other texts, apart from the plain round of boundaries, which does
        // not depend on the seed.
        int same = 0;
        int compared = 0;
        for (std::size_t k = 0; k < 3000; ++k) {
            if (forward[k].Family == TValTextFamily::Boundary)
                continue;
            ++compared;
            same += GenerateValText(kind, kSeed + 1, k).Text == forward[k].Text;
        }
        // Short texts may coincide by chance, so fewer than one in fifty is demanded, not none.
        // With 2500 texts compared, at most 49 may be equal.
        EXPECT_LT(same, compared / 50) << "of " << compared;
        // The same texts for the other kinds would test nothing new.
        int sameAcrossKinds = 0;
        // ValLong is compared with ValInt64, and the other two kinds with ValLong.
        const TValTextKind other = kind == TValTextKind::ValLong ? TValTextKind::ValInt64 : TValTextKind::ValLong;
        for (std::size_t k = 0; k < 3000; ++k)
            if (forward[k].Family != TValTextFamily::Boundary)
                sameAcrossKinds += GenerateValText(other, kSeed, k).Text == forward[k].Text;
        EXPECT_LT(sameAcrossKinds, compared / 50);
    }
}

// A run is repeated from its printed seed on another build: the sequence must not depend on
// the compiler or the standard library. Changing the generator on purpose changes these.
TEST(ValTextGeneratorTest, SequenceIsPinned)
{
    // These values belong to seed 1 and the first 2000 texts of each kind, and do not depend on
    // kSeed. A change of any text, or of their order, shows up in the hash.
    const std::map<TValTextKind, uint64_t> pinned = {
        {TValTextKind::ValLong, 1115851118846178506ull},
        {TValTextKind::ValInt64, 11282551798879473087ull},
        {TValTextKind::ValExt, 8094157077572844238ull},
    };
    for (const auto& [kind, expected] : pinned) {
        uint64_t hash = 0xCBF29CE484222325ull;
        for (uint64_t k = 0; k < 2000; ++k)
            hash = Fnv(hash, GenerateValText(kind, 1, k).Text);
        EXPECT_EQ(hash, expected) << static_cast<int>(kind);
    }
}

TEST(ValTextGeneratorTest, EveryFamilyOccursAndLooksLikeItself)
{
    // The complete set of families for each kind. A family added to the generator needs an entry
    // here and, unless it is malformed, a rule in Fits.
    const std::map<TValTextKind, std::set<std::string>> families = {
        {TValTextKind::ValLong, {"random integer", "boundary", "malformed"}},
        {TValTextKind::ValInt64, {"random integer", "boundary", "malformed"}},
        {TValTextKind::ValExt,
         {"random integer", "boundary", "random float", "exponent edge", "long digits", "midpoint", "malformed"}},
    };
    for (const auto& [kind, expected] : families) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::set<std::string> found;
        int midpoints = 0;
        int nearMidpoints = 0;
        for (uint64_t k = 0; k < 4000; ++k) {
            const TValText text = GenerateValText(kind, kSeed, k);
            // Other tests pick texts by ValTextFamilyOf alone, without generating them first, so
            // it has to agree with the family the text carries.
            ASSERT_EQ(text.Family, ValTextFamilyOf(kind, k));
            const std::string family = ValTextFamilyName(text.Family);
            if (text.Family == TValTextFamily::Malformed) {
                // Not passed to Fits: one replaced character may leave a text that fits nothing.
                found.insert(family);
                continue;
            }
            const std::set<std::string> fits = Fits(kind, text.Text);
            if (text.Family == TValTextFamily::Midpoint) {
                // A cut rounded up may carry into the 18 digits compared: near one nearly always.
                ++midpoints;
                nearMidpoints += static_cast<int>(fits.count(family));
                EXPECT_TRUE(fits.count("random float")) << text.Text.substr(0, 200);
            } else {
                EXPECT_TRUE(fits.count(family)) << family << ": " << text.Text.substr(0, 200);
            }
            // A family counts as found only through a text that also looks like it, so a wrong
            // label alone does not satisfy the comparison below.
            if (fits.count(family))
                found.insert(family);
        }
        // Equality works both ways: no expected family may be absent, and no other may turn up.
        EXPECT_EQ(found, expected);
        // At least 95 percent must be near, for example 475 of 500. The integer kinds have no
        // midpoints, and 0 >= 0 holds.
        EXPECT_GE(nearMidpoints, midpoints * 19 / 20);
    }
}

// A text that does not read as an integer gives the default shape. Its empty Digits has length 0,
// which matches none of the lengths asked for, and its LeadingZeros is 0.
TIntegerShape Shape(const std::string& text)
{
    TIntegerShape shape;
    return ReadInteger(text, true, shape) ? shape : TIntegerShape();
}

TEST(ValTextGeneratorTest, IntegerTextsUseEveryForm)
{
    // Each form occurs among the random integers of both integer kinds.
    const std::vector<std::pair<std::string, bool (*)(const std::string&)>> forms = {
        {"'$'", [](const std::string& t) { return t.find('$') != std::string::npos; }},
        {"'x' alone",
         [](const std::string& t) { return t.find("0x") == std::string::npos && t.find('x') != std::string::npos; }},
        {"'X' alone",
         [](const std::string& t) { return t.find("0X") == std::string::npos && t.find('X') != std::string::npos; }},
        {"'0x'", [](const std::string& t) { return t.find("0x") != std::string::npos; }},
        {"'0X'", [](const std::string& t) { return t.find("0X") != std::string::npos; }},
        {"lower-case letters", [](const std::string& t) { return t.find_first_of("abcdef") != std::string::npos; }},
        {"upper-case letters", [](const std::string& t) { return t.find_first_of("ABCDEF") != std::string::npos; }},
        {"leading blanks", [](const std::string& t) { return t[0] == ' '; }},
        {"'-'", [](const std::string& t) { return t.find('-') != std::string::npos; }},
        {"'+'", [](const std::string& t) { return t.find('+') != std::string::npos; }},
        {"leading zeros", [](const std::string& t) { return Shape(t).LeadingZeros > 0; }},
    };
    // ValExt is left out: the forms and lengths are demanded of the two integer kinds only.
    for (const TValTextKind kind : {TValTextKind::ValLong, TValTextKind::ValInt64}) {
        std::vector<std::string> texts;
        for (uint64_t k = 0; k < 3000; ++k)
            if (ValTextFamilyOf(kind, k) == TValTextFamily::RandomInteger)
                texts.push_back(GenerateValText(kind, kSeed, k).Text);
        for (const auto& [name, has] : forms)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), has)) << static_cast<int>(kind) << " " << name;
        // Every length up to 40 digits, decimal and hexadecimal.
        std::set<std::pair<bool, std::size_t>> lengths;
        // The length is that of the digits without leading zeros, so a short number padded with
        // zeros does not pass for a long one.
        for (const std::string& text : texts) {
            const TIntegerShape shape = Shape(text);
            lengths.insert({shape.Hex, shape.Digits.size()});
        }
        for (const bool hex : {false, true})
            for (std::size_t length = 1; length <= 40; ++length)
                EXPECT_TRUE(lengths.count({hex, length})) << static_cast<int>(kind) << " " << hex << " " << length;
    }
}

TEST(ValTextGeneratorTest, BoundariesAppearExactly)
{
    // Decimal texts each of the three kinds must produce letter for letter, sign included. They
    // lie within 4 of the bounds: "+2147483644" is 2^31 - 4 and "+18446744073709551620" is 2^64 +
    // 4.
    const std::vector<std::string> both = {
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "+2147483644",
        "4294967295",
        "4294967296",
        "-4294967297",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "+18446744073709551620",
        "999999999",
        "10000000004",
        "9999999999999999999",
        "-10000000000000000000",
    };
    const std::vector<std::string> hex = {
        "$7FFFFFFF",         "$80000000",          "-$80000000",        "$FFFFFFFF",          "$100000000",
        "$7FFFFFFFFFFFFFFF", "-$8000000000000000", "$FFFFFFFFFFFFFFFF", "$10000000000000000", "+$10000000000000004",
    };
    // The limits of the extended range to 21 significant digits, rounded: enough to tell
    // every extended value from its neighbours.
    const std::vector<std::string> extended = {
        "1.18973149535723176502e4932",  "-1.18973149535723176502e4932",  "3.36210314311209350626e-4932",
        "3.64519953188247460253e-4951", "-3.64519953188247460253e-4951", "1.00000000000000000011e0",
    };
    for (const TValTextKind kind : kKinds) {
        std::set<std::string> texts;
        for (uint64_t k = 0; k < 5000; ++k)
            texts.insert(GenerateValText(kind, kSeed, k).Text);
        for (const std::string& text : both)
            EXPECT_TRUE(texts.count(text)) << static_cast<int>(kind) << " " << text;
        // The comparison checks presence and absence at once: the integer kinds must produce each
        // of these texts, and ValExt must produce none of them.
        for (const std::string& text : hex)
            EXPECT_EQ(texts.count(text) == 1, kind != TValTextKind::ValExt) << static_cast<int>(kind) << " " << text;
        // The reverse of the check above: required of ValExt and forbidden to the integer kinds.
        for (const std::string& text : extended)
            EXPECT_EQ(texts.count(text) == 1, kind == TValTextKind::ValExt) << static_cast<int>(kind) << " " << text;
    }
}

TEST(ValTextGeneratorTest, ExtTextsReachTheWholeRange)
{
    // Exponents beyond 32 bits, long digit strings of thousands, negative values.
    bool hugeExponent = false;
    bool thousands = false;
    bool negativeFraction = false;
    bool belowEdge = false;
    for (uint64_t k = 0; k < 4000; ++k) {
        const std::string text = GenerateValText(TValTextKind::ValExt, kSeed, k).Text;
        TFloatShape shape;
        // Texts that do not read as a float from end to end are passed over, so the flags rest on
        // readable ones.
        if (!ReadFloat(text, shape))
            continue;
        // Leading zeros are already gone, so eleven digits mean at least 10^10, which is more than
        // 32 bits can hold.
        hugeExponent |= shape.Exponent.size() > 10;
        thousands |= shape.Digits >= 1000;
        // The minus must stand before the point, which tells the sign of the number from that of
        // an exponent. Without a minus, npos is less than no position; without a point, the second
        // condition is what rules the text out.
        negativeFraction |= text.find('-') < text.find('.') && text.find('.') != std::string::npos;
        // NearEdge ignores the sign, so the digits can be passed without it; NegativeExponent
        // supplies the direction.
        belowEdge |=
            shape.NegativeExponent && shape.Exponent.size() == 4 && NearEdge(std::atoll(shape.Exponent.c_str()));
    }
    EXPECT_TRUE(hugeExponent);
    EXPECT_TRUE(thousands);
    EXPECT_TRUE(negativeFraction);
    EXPECT_TRUE(belowEdge);
}

TEST(ValTextGeneratorTest, NoTextHoldsNul)
{
    for (const TValTextKind kind : kKinds)
        for (uint64_t k = 0; k < 20000; ++k) {
            const TValText text = GenerateValText(kind, kSeed + 7, k);
            // A NUL would cut the text short wherever it is handed on through c_str(), as it is to
            // strtold in this file.
            ASSERT_EQ(text.Text.find('\0'), std::string::npos) << static_cast<int>(kind) << " " << k;
            ASSERT_FALSE(text.Text.empty()) << static_cast<int>(kind) << " " << k;
        }
}

TEST(ValTextGeneratorTest, MalformedTextsDifferFromAValidOneInOnePosition)
{
    for (const TValTextKind kind : kKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::set<int32_t> positions;
        int count = 0;
        // Stops after 1500 malformed texts or 20000 indices, whichever comes first.
        for (uint64_t k = 0; k < 20000 && count < 1500; ++k) {
            if (ValTextFamilyOf(kind, k) != TValTextFamily::Malformed)
                continue;
            ++count;
            const TValText text = GenerateValText(kind, kSeed, k);
            ASSERT_EQ(text.Family, TValTextFamily::Malformed);
            EXPECT_FALSE(Fits(kind, text.Base).empty()) << text.Base.substr(0, 200);
            // Equal sizes mean a character was replaced, not inserted or removed. This is an
            // ASSERT because the loop below indexes both strings with the same i.
            ASSERT_EQ(text.Text.size(), text.Base.size());
            // Checked before the casts to size_t, which would turn a negative position into a huge
            // index.
            ASSERT_GE(text.Position, 0);
            ASSERT_LT(static_cast<std::size_t>(text.Position), text.Text.size());
            int differences = 0;
            for (std::size_t i = 0; i < text.Text.size(); ++i)
                differences += text.Text[i] != text.Base[i];
            // Exactly one difference in total, together with a difference at Position, proves that
            // Position names the changed character.
            EXPECT_EQ(differences, 1) << text.Text.substr(0, 200);
            EXPECT_NE(text.Text[static_cast<std::size_t>(text.Position)],
                      text.Base[static_cast<std::size_t>(text.Position)]);
            EXPECT_FALSE(IsDigit(text.Text[static_cast<std::size_t>(text.Position)]));
            positions.insert(text.Position);
        }
        // Every position of the short texts is replaced somewhere.
        for (int32_t p = 0; p < 12; ++p)
            EXPECT_TRUE(positions.count(p)) << p;
    }
}

// glibc rounds exactly: the exact midpoint between x and its successor rounds to the one with
// the even significand, and goes to x downwards and to the successor upwards.
TEST(ValTextGeneratorTest, ExactMidpointsTieToEven)
{
    // With this bias, 1 - kBias is -16445, the exponent of the smallest denormal and the same
    // limit as kMinExponent in NearMidpoint.
    constexpr int32_t kBias = 16383 + 63;
    // The top bit of a 64-bit significand: normal values have it set, denormals do not. kTop *
    // 2^-63 is exactly one.
    constexpr uint64_t kTop = uint64_t(1) << 63;
    struct TCase {
        const char* Name;
        uint64_t Significand;
        int32_t Exponent;
    };
    // Even and odd significands both occur, so the tie must go down in some cases and up in
    // others. A text slightly off the midpoint could not satisfy both directions.
    const TCase cases[] = {
        {"one", kTop, -63},
        {"one plus an ulp", kTop + 1, -63},
        {"a large odd value", 0xC77487FB61B9F077ull, 96},
        {"zero and the smallest denormal", 0, 1 - kBias},
        {"the smallest denormals", 1, 1 - kBias},
        {"a denormal", 0x123456789ABCDEFull, 1 - kBias},
        {"the largest denormal and the smallest normal", kTop - 1, 1 - kBias},
        {"the smallest normals", kTop, 1 - kBias},
        {"a tiny normal", 0xFEDCBA9876543211ull, 40 - kBias},
        {"a huge value", 0xA000000000000001ull, 32000 - kBias},
        {"the largest value and overflow", ~uint64_t(0), 32766 - kBias},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = ExactMidpointText(c.Significand, c.Exponent);
        const long double low = std::ldexp(static_cast<long double>(c.Significand), c.Exponent);
        // For the largest value the successor is infinity, which is also what rounding up and the
        // tie must give, since its significand is odd.
        const long double high = std::nextafter(low, HUGE_VALL);
        // Neighbouring significands differ by one, so exactly one of the two is even.
        const long double even = c.Significand % 2 == 0 ? low : high;
        const int mode = std::fegetround();
        std::fesetround(FE_DOWNWARD);
        const long double down = std::strtold(text.c_str(), nullptr);
        std::fesetround(FE_UPWARD);
        const long double up = std::strtold(text.c_str(), nullptr);
        // The mode is restored before the checks because the last two call strtold again and need
        // rounding to nearest.
        std::fesetround(mode);
        EXPECT_EQ(down, low);
        EXPECT_EQ(up, high);
        EXPECT_EQ(std::strtold(text.c_str(), nullptr), even) << text.substr(0, 60);
        // Rounding to nearest is symmetric, so the negated text must give the negated value.
        EXPECT_EQ(std::strtold(("-" + text).c_str(), nullptr), -even);
    }
}

}  // namespace
