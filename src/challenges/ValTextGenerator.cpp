#include "challenges/ValTextGenerator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "challenges/ValDecimalExpansion.h"
#include "platform/WideInteger.h"

using namespace std::string_view_literals;

namespace {

// A signed value taken to 128 bits as a conversion of a built-in integer takes it: a negative
// one wraps.
TUInt128 Wide(int64_t value)
{
    return {value < 0 ? ~uint64_t{0} : 0, static_cast<uint64_t>(value)};
}

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

constexpr uint64_t SplitMix(uint64_t x)
{
    x += kGolden;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A splitmix64 stream keyed by (kind, seed, k): the same on every compiler and library, unlike
// the standard distributions.
class TRandom {
public:
    explicit TRandom(uint64_t key) : FState(SplitMix(key)) {}
    TRandom(TValTextKind kind, uint64_t seed, uint64_t k)
        : FState(SplitMix(SplitMix(seed) + SplitMix(k * 3 + static_cast<uint64_t>(kind))))
    {}

    uint64_t Next()
    {
        FState += kGolden;
        return SplitMix(FState);
    }
    // Uniform enough in [0, n) for n far below 2^64.
    uint64_t Below(uint64_t n) { return Next() % n; }
    int32_t Between(int32_t low, int32_t high)
    {
        return low + static_cast<int32_t>(Below(static_cast<uint64_t>(high - low + 1)));
    }
    bool Percent(int32_t percent) { return Below(100) < static_cast<uint64_t>(percent); }
    template <std::size_t N>
    std::string_view Pick(const std::string_view (&choices)[N])
    {
        return choices[Below(N)];
    }

private:
    uint64_t FState;
};

// The families by k modulo 20, interleaved so that the first texts already hold all of them.
// ValLong and ValInt64: random integers 60 %, boundaries 20 %, malformed 20 %.
// ValExt: random integers 10 %, boundaries 10 %, random floats 25 %, exponent edges 15 %, long
// digit strings 5 %, midpoints 20 %, malformed 15 %.
using F = TValTextFamily;
constexpr TValTextFamily kIntegerSlots[20] = {
    F::RandomInteger, F::Boundary, F::RandomInteger, F::Malformed, F::RandomInteger,
    F::RandomInteger, F::Boundary, F::RandomInteger, F::Malformed, F::RandomInteger,
    F::RandomInteger, F::Boundary, F::RandomInteger, F::Malformed, F::RandomInteger,
    F::RandomInteger, F::Boundary, F::RandomInteger, F::Malformed, F::RandomInteger,
};
constexpr TValTextFamily kExtSlots[20] = {
    F::RandomFloat, F::Midpoint,     F::ExponentEdge, F::Malformed, F::RandomInteger, F::Boundary,    F::LongDigits,
    F::RandomFloat, F::Midpoint,     F::ExponentEdge, F::Malformed, F::RandomFloat,   F::Midpoint,    F::RandomInteger,
    F::Boundary,    F::ExponentEdge, F::RandomFloat,  F::Midpoint,  F::Malformed,     F::RandomFloat,
};

const TValTextFamily* Slots(TValTextKind kind)
{
    return kind == TValTextKind::ValExt ? kExtSlots : kIntegerSlots;
}

// The number of text k among the texts of its family, so that enumerated families (the
// boundaries, the malformed positions) walk their cases in order.
uint64_t IndexInFamily(TValTextKind kind, uint64_t k)
{
    const TValTextFamily* slots = Slots(kind);
    const std::size_t slot = static_cast<std::size_t>(k % 20);
    uint64_t perRound = 0;
    uint64_t rank = 0;
    for (std::size_t i = 0; i < 20; ++i)
        if (slots[i] == slots[slot]) {
            if (i < slot)
                ++rank;
            ++perRound;
        }
    return (k / 20) * perRound + rank;
}

bool AllowsHex(TValTextKind kind)
{
    return kind != TValTextKind::ValExt;
}

std::string Decimal(TUInt128 value)
{
    char digits[40];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    std::string text;
    while (count > 0)
        text += digits[--count];
    return text;
}

std::string Hexadecimal(TUInt128 value)
{
    char digits[32];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value.Low() & 15];
        value >>= 4;
    } while (value != 0);
    std::string text;
    while (count > 0)
        text += digits[--count];
    return text;
}

// Upper, lower or mixed case for the letters of a hexadecimal text.
void SetHexCase(TRandom& random, std::string& digits)
{
    const uint64_t mode = random.Below(5);
    for (char& c : digits)
        if (c >= 'A' && c <= 'F' && (mode == 1 || mode == 2 || (mode == 3 && random.Percent(50))))
            c = static_cast<char>(c + ('a' - 'A'));
}

void AddBlanks(TRandom& random, std::string& text)
{
    const uint64_t roll = random.Below(10);
    const int32_t count = roll < 6 ? 0 : roll < 9 ? random.Between(1, 3) : random.Between(4, 20);
    text.append(static_cast<std::size_t>(count), ' ');
}

void AddSign(TRandom& random, std::string& text)
{
    const uint64_t roll = random.Below(20);
    if (roll < 6)
        text += '-';
    else if (roll < 9)
        text += '+';
}

void AddDigits(TRandom& random, std::string& text, int32_t count, bool firstNonZero = false)
{
    if (count <= 0)
        return;
    // Written in place: the long digit strings run to thousands.
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(count));
    char* digits = text.data() + start;
    for (int32_t i = 0; i < count; ++i)
        digits[i] = static_cast<char>('0' + (firstNonZero && i == 0 ? 1 + random.Below(9) : random.Below(10)));
}

constexpr std::string_view kHexPrefixes[] = {"$"sv, "x"sv, "X"sv, "0x"sv, "0X"sv};

// Blanks, sign, prefix and digits, the digits given without leading zeros.
std::string DecorateInteger(TRandom& random, std::string_view sign, bool hex, std::string digits, bool decorate)
{
    std::string text;
    if (decorate)
        AddBlanks(random, text);
    text += sign;
    if (hex) {
        text += decorate ? random.Pick(kHexPrefixes) : "$"sv;
        if (decorate)
            SetHexCase(random, digits);
    }
    if (decorate && random.Percent(20))
        text.append(static_cast<std::size_t>(random.Between(1, 10)), '0');
    return text + digits;
}

std::string RandomIntegerText(TValTextKind kind, TRandom& random)
{
    const bool hex = AllowsHex(kind) ? random.Percent(45) : random.Percent(10);
    const int32_t inRange = kind == TValTextKind::ValLong ? (hex ? 8 : 10) : (hex ? 16 : 19);
    // Half of the lengths stay within the result type, so that in-range values are common.
    const int32_t length = random.Percent(50) ? random.Between(1, inRange) : random.Between(1, 40);
    std::string digits;
    // One in eight decimal texts begins with the digits of a limit of the result type (all of
    // them, or all but the last) and goes on past it: where a routine's overflow check looks at
    // the leading digits only, "214748364888" passes where "999999999999" fails.
    if (!hex && random.Percent(12)) {
        static constexpr std::string_view kLimits[] = {"2147483647"sv,          "2147483648"sv,
                                                       "4294967295"sv,          "9223372036854775807"sv,
                                                       "9223372036854775808"sv, "18446744073709551615"sv};
        const std::string_view limit = random.Pick(kLimits);
        digits = std::string(limit.substr(0, limit.size() - static_cast<std::size_t>(random.Below(2))));
        const int32_t extra = random.Between(1, 4);
        for (int32_t i = 0; i < extra; ++i)
            digits += static_cast<char>('0' + random.Below(10));
    } else
        for (int32_t i = 0; i < length; ++i) {
            const uint64_t d = i == 0 && length > 1 ? 1 + random.Below(hex ? 15 : 9) : random.Below(hex ? 16 : 10);
            digits += "0123456789ABCDEF"[d];
        }
    std::string sign;
    AddSign(random, sign);
    std::string text = DecorateInteger(random, sign, hex, digits, true);
    if (random.Percent(5))
        text += random.Pick({" "sv, "z"sv, "  "sv, "zz"sv});
    return text;
}

// The boundaries, each with its neighbours within four units, unsigned, negative and with a
// plus sign, in decimal and (for the integer kinds) hexadecimal; for ValExt also the limits of
// the extended range. The first round of cases is plain; later rounds repeat them with blanks,
// other hexadecimal prefixes, letter cases, leading zeros and other float forms.
constexpr int kBoundaryShifts[] = {31, 32, 63, 64};
constexpr uint64_t kBoundaryPowersOfTen[] = {1000000000ull, 10000000000ull, 1000000000000000000ull,
                                             10000000000000000000ull};
constexpr int kBoundaryCount = 8;
constexpr int kOffsets = 9;
constexpr std::string_view kBoundarySigns[] = {""sv, "-"sv, "+"sv};

constexpr uint64_t kExtendedBoundaryCases = 60;
std::string ExtendedBoundaryText(uint64_t c, TRandom& random, bool decorate);

std::string BoundaryText(TValTextKind kind, uint64_t index, TRandom& random)
{
    const uint64_t radices = AllowsHex(kind) ? 2 : 1;
    const uint64_t integerCases = kBoundaryCount * kOffsets * 3 * radices;
    const uint64_t cases = integerCases + (kind == TValTextKind::ValExt ? kExtendedBoundaryCases : 0);
    uint64_t c = index % cases;
    const bool decorate = index >= cases;
    if (c >= integerCases)
        return ExtendedBoundaryText(c - integerCases, random, decorate);
    const int boundary = static_cast<int>(c % kBoundaryCount);
    c /= kBoundaryCount;
    const int offset = static_cast<int>(c % kOffsets) - 4;
    c /= kOffsets;
    const std::string_view sign = kBoundarySigns[c % 3];
    const bool hex = c / 3 == 1;
    const TUInt128 base =
        boundary < 4 ? TUInt128(1) << kBoundaryShifts[boundary] : TUInt128(kBoundaryPowersOfTen[boundary - 4]);
    const TUInt128 magnitude = offset < 0 ? base - Wide(-offset) : base + Wide(offset);
    return DecorateInteger(random, sign, hex, hex ? Hexadecimal(magnitude) : Decimal(magnitude), decorate);
}

void AddExponent(TRandom& random, std::string& text, std::string_view sign, std::string_view magnitude)
{
    text += random.Percent(70) ? 'e' : 'E';
    text += sign;
    if (random.Percent(10))
        text.append(static_cast<std::size_t>(random.Between(1, 3)), '0');
    text += magnitude;
}

std::string RandomFloatText(TRandom& random)
{
    std::string text;
    AddBlanks(random, text);
    AddSign(random, text);
    if (random.Percent(15))
        text.append(static_cast<std::size_t>(random.Between(1, 5)), '0');
    AddDigits(random, text, random.Percent(20) ? 0 : random.Between(1, 25), true);
    if (random.Percent(60)) {
        text += '.';
        AddDigits(random, text, random.Between(0, 25));
    }
    if (random.Percent(75)) {
        const uint64_t range = random.Below(10);
        const int32_t limit = range < 4 ? 30 : range < 7 ? 400 : 5200;
        const uint64_t sign = random.Below(5);
        AddExponent(random, text, sign < 2 ? ""sv : sign < 3 ? "+"sv : "-"sv, Decimal(Wide(random.Between(0, limit))));
    }
    if (text.find_first_of("0123456789") == std::string::npos)
        AddDigits(random, text, 1);
    return text;
}

// A short significand: plain digits, digits with a point, "0.000ddd" or "ddd000". Returns the
// decimal exponent of its leading digit, so that an exponent can aim the value at a magnitude.
int32_t AddShortSignificand(TRandom& random, std::string& text)
{
    const int32_t digits = random.Between(1, 20);
    switch (random.Below(4)) {
    case 0:
        AddDigits(random, text, digits, true);
        return digits - 1;
    case 1: {
        const int32_t before = random.Between(1, digits);
        AddDigits(random, text, before, true);
        text += '.';
        AddDigits(random, text, digits - before);
        return before - 1;
    }
    case 2: {
        const int32_t zeros = random.Between(0, 30);
        text += "0.";
        text.append(static_cast<std::size_t>(zeros), '0');
        AddDigits(random, text, digits, true);
        return -zeros - 1;
    }
    default: {
        const int32_t zeros = random.Between(1, 30);
        AddDigits(random, text, digits, true);
        text.append(static_cast<std::size_t>(zeros), '0');
        return digits + zeros - 1;
    }
    }
}

// Exponent magnitudes beyond 32 bits and around their limits.
constexpr std::string_view kHugeExponents[] = {
    "2147483647"sv,
    "2147483648"sv,
    "2147483649"sv,
    "4294967295"sv,
    "4294967296"sv,
    "4294967297"sv,
    "9223372036854775807"sv,
    "9223372036854775808"sv,
    "18446744073709551615"sv,
    "18446744073709551616"sv,
    "100000000000000000000"sv,
    "99999999999"sv,
};
constexpr int32_t kEdgeExponents[] = {4932, 4951, 5120};

std::string ExponentEdgeText(TRandom& random)
{
    std::string text;
    AddBlanks(random, text);
    AddSign(random, text);
    if (random.Percent(25)) {
        // Beyond 32 bits: overflow or underflow whatever the significand, or zero for "0".
        if (random.Percent(20))
            text += random.Pick({"0"sv, "0.0"sv, "0000"sv, ".0"sv});
        else
            AddShortSignificand(random, text);
        std::string magnitude(random.Pick(kHugeExponents));
        if (random.Percent(25)) {
            magnitude.clear();
            AddDigits(random, magnitude, random.Between(11, 30), true);
        }
        AddExponent(random, text, random.Percent(50) ? "-"sv : random.Percent(50) ? "+"sv : ""sv, magnitude);
        return text;
    }
    const int32_t leading = AddShortSignificand(random, text);
    const int32_t edge = kEdgeExponents[random.Below(3)] * (random.Percent(50) ? -1 : 1) + random.Between(-6, 6);
    // Half aim the value near 10^edge; the other half put the edge in the exponent itself.
    const int32_t exponent = random.Percent(50) ? edge - leading : edge;
    AddExponent(random, text,
                exponent < 0             ? "-"sv
                    : random.Percent(30) ? "+"sv
                                         : ""sv,
                Decimal(Wide(exponent < 0 ? -static_cast<int64_t>(exponent) : exponent)));
    return text;
}

std::string LongDigitsText(TRandom& random)
{
    std::string text;
    if (random.Percent(10))
        AddBlanks(random, text);
    AddSign(random, text);
    const uint64_t bucket = random.Below(3);
    const int32_t length = bucket == 0 ? random.Between(100, 300)
        : bucket == 1                  ? random.Between(300, 1000)
                                       : random.Between(1000, 5000);
    switch (random.Below(6)) {
    case 0:  // a huge integer; beyond 4933 digits it overflows
        AddDigits(random, text, length, true);
        break;
    case 1: {  // a tiny fraction
        text += "0.";
        text.append(static_cast<std::size_t>(random.Between(0, length)), '0');
        AddDigits(random, text, length, true);
        break;
    }
    case 2: {  // a point somewhere inside
        const int32_t before = random.Between(1, length - 1);
        AddDigits(random, text, before, true);
        text += '.';
        AddDigits(random, text, length - before);
        break;
    }
    case 3: {  // an exponent that brings the value back near one
        AddDigits(random, text, length, true);
        AddExponent(random, text, "-"sv, Decimal(Wide(length - 1 + random.Between(-20, 20))));
        break;
    }
    case 4: {  // a short significand followed by many zeros
        AddDigits(random, text, random.Between(1, 20), true);
        text.append(static_cast<std::size_t>(length), '0');
        if (random.Percent(50))
            AddExponent(random, text, "-"sv,
                        Decimal(Wide(length + random.Between(-5, 5) + (random.Percent(50) ? 4932 : 0))));
        break;
    }
    default:  // many leading zeros, then a short significand
        text.append(static_cast<std::size_t>(length), '0');
        if (random.Percent(50))
            text += '.';
        AddDigits(random, text, random.Between(1, 20), true);
        break;
    }
    return text;
}

}  // namespace

std::string ExactMidpointText(uint64_t significand, int32_t exponent)
{
    const TDecimalExpansion expansion = ExactMidpointExpansion(significand, exponent);
    return "0." + expansion.Digits + "e" + std::to_string(expansion.Point);
}

namespace {

// Adds one unit in the last digit; a carry out of the first digit moves the point.
void IncrementLastDigit(TDecimalExpansion& expansion)
{
    std::string& digits = expansion.Digits;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++expansion.Point;
    } else {
        ++digits[i - 1];
    }
    digits.resize(digits.find_last_not_of('0') + 1);
}

std::string SignedDecimal(int64_t value)
{
    return value < 0 ? "-" + Decimal(Wide(-value)) : Decimal(Wide(value));
}

std::string FormatExpansion(TRandom& random, const TDecimalExpansion& expansion)
{
    const std::string& d = expansion.Digits;
    const int32_t length = static_cast<int32_t>(d.size());
    const int32_t point = expansion.Point;
    // Built in one string, without copies of the digits, which run to thousands.
    std::string text;
    text.reserve(d.size() + 48);
    if (point >= -30 && point <= 40 && random.Percent(50)) {
        if (point <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-point), '0');
            text += d;
        } else if (point < length) {
            text.append(d, 0, static_cast<std::size_t>(point));
            text += '.';
            text.append(d, static_cast<std::size_t>(point));
        } else {
            text += d;
            text.append(static_cast<std::size_t>(point - length), '0');
        }
        return text;
    }
    int64_t exponent;
    switch (random.Below(3)) {
    case 0:  // d.ddd e(P-1)
        text.append(d, 0, 1);
        if (length > 1) {
            text += '.';
            text.append(d, 1);
        }
        exponent = point - 1;
        break;
    case 1:  // 0.ddd eP
        text += "0.";
        text += d;
        exponent = point;
        break;
    default:  // ddd e(P-length)
        text += d;
        exponent = int64_t(point) - length;
        break;
    }
    text += random.Percent(70) ? 'e' : 'E';
    text += SignedDecimal(exponent);
    return text;
}

// The limits of the extended range and their neighbours, as significand * 2^exponent.
constexpr int32_t kExtendedBias = 16383 + 63;
constexpr uint64_t kTopBit = uint64_t(1) << 63;
struct TExtendedValue {
    uint64_t Significand;
    int32_t Exponent;
};
constexpr TExtendedValue kExtendedBoundaries[] = {
    {~uint64_t(0), 32766 - kExtendedBias},  // the largest value
    {~uint64_t(0) - 1, 32766 - kExtendedBias},  // its predecessor
    {kTopBit, 32766 - kExtendedBias},  // the smallest of the top binade
    {kTopBit, 1 - kExtendedBias},  // the smallest normal value
    {kTopBit + 1, 1 - kExtendedBias},  // its successor
    {kTopBit - 1, 1 - kExtendedBias},  // the largest denormal
    {1, 1 - kExtendedBias},  // the smallest denormal
    {2, 1 - kExtendedBias},  // twice that
    {~uint64_t(0), -64},  // the predecessor of one
    {kTopBit + 1, -63},  // the successor of one
};

static_assert(kExtendedBoundaryCases == std::size(kExtendedBoundaries) * 2 * 3);

// Rounds half up to at most count significant digits.
void RoundToDigits(TDecimalExpansion& expansion, std::size_t count)
{
    if (expansion.Digits.size() <= count)
        return;
    const bool up = expansion.Digits[count] >= '5';
    expansion.Digits.resize(count);
    if (up)
        IncrementLastDigit(expansion);
    else
        expansion.Digits.resize(expansion.Digits.find_last_not_of('0') + 1);
}

// The exact expansions of the limits, made once: the smallest have some 11500 digits.
const TDecimalExpansion& ExtendedBoundaryExpansion(std::size_t i)
{
    static const auto expansions = [] {
        std::array<TDecimalExpansion, std::size(kExtendedBoundaries)> all;
        for (std::size_t j = 0; j < all.size(); ++j)
            all[j] = ExactDecimalExpansion(0, kExtendedBoundaries[j].Significand, kExtendedBoundaries[j].Exponent);
        return all;
    }();
    return expansions[i];
}

// Case c: the value, its sign (plain or negative) and its digits (exact, 21 or 25 significant
// digits, rounded). The plain round writes d.ddd e+-x; later ones take any form.
std::string ExtendedBoundaryText(uint64_t c, TRandom& random, bool decorate)
{
    const TDecimalExpansion& exact =
        ExtendedBoundaryExpansion(static_cast<std::size_t>(c % std::size(kExtendedBoundaries)));
    c /= std::size(kExtendedBoundaries);
    const bool negative = c % 2 == 1;
    const uint64_t digits = c / 2;
    TDecimalExpansion rounded;
    if (digits > 0) {
        const std::size_t count = digits == 1 ? 21 : 25;
        // Rounding reads one digit past those it keeps.
        rounded = {exact.Digits.substr(0, count + 1), exact.Point};
        RoundToDigits(rounded, count);
    }
    const TDecimalExpansion& expansion = digits > 0 ? rounded : exact;
    std::string text;
    if (decorate)
        AddBlanks(random, text);
    if (negative)
        text += '-';
    if (decorate)
        return text + FormatExpansion(random, expansion);
    text.append(expansion.Digits, 0, 1);
    if (expansion.Digits.size() > 1) {
        text += '.';
        text.append(expansion.Digits, 1);
    }
    text += 'e';
    text += SignedDecimal(expansion.Point - 1);
    return text;
}

// The texts near a rounding midpoint of two adjacent extended values x and its successor: the
// exact midpoint (ties to even), just above and just below it (a digit appended, or the last one
// lowered and nines appended), and the midpoint cut to fewer digits (below) or cut and rounded up
// (above).
std::string MidpointText(TRandom& random)
{
    // x = significand * 2^exponent; normal values have the top bit set, denormals share the
    // exponent of the smallest normal. Near one 40 %, anywhere 35 %, at the ends of the range
    // 15 % (the tiny ones cost most: their expansions have some 11500 digits), special values
    // 10 %.
    constexpr int32_t kBias = kExtendedBias;
    constexpr uint64_t kTop = kTopBit;
    uint64_t significand;
    int32_t exponent;
    const uint64_t choice = random.Below(20);
    if (choice < 2) {
        struct TSpecial {
            uint64_t Significand;
            int32_t Exponent;
        };
        static constexpr TSpecial kSpecials[] = {
            {0, 1 - kBias},  // zero: the midpoint is half the smallest denormal
            {~uint64_t(0), 32766 - kBias},  // the largest value: the midpoint is where overflow begins
            {kTop - 1, 1 - kBias},  // the largest denormal
            {kTop, 1 - kBias},  // the smallest normal
            {1, 1 - kBias},  // the smallest denormal
            {kTop, -63},  // one
        };
        const TSpecial& special = kSpecials[random.Below(std::size(kSpecials))];
        significand = special.Significand;
        exponent = special.Exponent;
    } else {
        int32_t biased;
        if (choice < 10)
            biased = 16383 + random.Between(-70, 70);
        else if (choice < 17)
            biased = random.Between(1, 32766);
        else
            biased = random.Percent(50) ? random.Between(0, 3) : random.Between(32763, 32766);
        significand = biased == 0 ? random.Next() >> 1 : random.Next() | kTop;
        exponent = std::max(biased, 1) - kBias;
    }
    TDecimalExpansion expansion = ExactMidpointExpansion(significand, exponent);
    switch (random.Below(5)) {
    case 0:  // exactly the midpoint
        break;
    case 1:  // just above
        expansion.Digits += std::string(static_cast<std::size_t>(random.Between(0, 20)), '0') + "1";
        break;
    case 2:  // just below; the last digit is never 0
        --expansion.Digits.back();
        expansion.Digits += std::string(static_cast<std::size_t>(random.Between(1, 20)), '9');
        break;
    default: {  // cut, and rounded up for one of the two
        const int32_t length = static_cast<int32_t>(expansion.Digits.size());
        if (length > 1) {
            const int32_t keep = random.Percent(50) ? length - 1 : std::min(length - 1, random.Between(20, 45));
            expansion.Digits.resize(static_cast<std::size_t>(keep));
            // The first digit is never 0, so something is left.
            if (random.Percent(50))
                IncrementLastDigit(expansion);
            else
                expansion.Digits.resize(expansion.Digits.find_last_not_of('0') + 1);
        }
        break;
    }
    }
    std::string text;
    if (random.Percent(10))
        AddBlanks(random, text);
    if (random.Percent(35))
        text += '-';
    return text + FormatExpansion(random, expansion);
}

// Characters that make any text of the kind malformed where they stand, and a few that are
// valid somewhere (blank, signs, point, exponent and prefix letters) and so are wrong only in
// most places.
constexpr std::string_view kBadAnywhere = "gGhHkKmMqQrRsSuUvVwWyYzZ?#!%&*,/:;<=>@[]^_`{|}~\t\r\n\x01\x7f\x80\xa0\xff"sv;
constexpr std::string_view kBadForFloats = "aAbBcCdDfF$xX"sv;
constexpr std::string_view kBadForIntegers = "."sv;
constexpr std::string_view kPlausible = " +-.eE$xX"sv;

TValText MalformedText(TValTextKind kind, uint64_t index, TRandom& random)
{
    TValText text;
    text.Family = TValTextFamily::Malformed;
    TRandom baseRandom(random.Next());
    const uint64_t roll = random.Below(10);
    if (kind != TValTextKind::ValExt)
        text.Base = roll < 6 ? RandomIntegerText(kind, baseRandom) : BoundaryText(kind, random.Next() >> 8, baseRandom);
    else if (roll < 1)
        text.Base = RandomIntegerText(kind, baseRandom);
    else if (roll < 2)
        text.Base = BoundaryText(kind, random.Next() >> 8, baseRandom);
    else if (roll < 6)
        text.Base = RandomFloatText(baseRandom);
    else if (roll < 8)
        text.Base = ExponentEdgeText(baseRandom);
    else if (roll < 9)
        text.Base = MidpointText(baseRandom);
    else
        text.Base = LongDigitsText(baseRandom);
    // Successive malformed texts step through the positions.
    text.Position = static_cast<int32_t>(index % text.Base.size());
    std::string bad(kBadAnywhere);
    bad += kind == TValTextKind::ValExt ? kBadForFloats : kBadForIntegers;
    const std::string_view from = random.Percent(25) ? kPlausible : std::string_view(bad);
    std::size_t pick = static_cast<std::size_t>(random.Below(from.size()));
    const char original = text.Base[static_cast<std::size_t>(text.Position)];
    if (from[pick] == original)
        pick = (pick + 1) % from.size();
    text.Text = text.Base;
    text.Text[static_cast<std::size_t>(text.Position)] = from[pick];
    return text;
}

}  // namespace

const char* ValTextFamilyName(TValTextFamily family)
{
    switch (family) {
    case TValTextFamily::RandomInteger:
        return "random integer";
    case TValTextFamily::Boundary:
        return "boundary";
    case TValTextFamily::RandomFloat:
        return "random float";
    case TValTextFamily::ExponentEdge:
        return "exponent edge";
    case TValTextFamily::LongDigits:
        return "long digits";
    case TValTextFamily::Midpoint:
        return "midpoint";
    case TValTextFamily::Malformed:
        return "malformed";
    }
    return "";
}

TValTextFamily ValTextFamilyOf(TValTextKind kind, uint64_t k)
{
    return Slots(kind)[k % 20];
}

TValText GenerateValText(TValTextKind kind, uint64_t seed, uint64_t k)
{
    TRandom random(kind, seed, k);
    TValText text;
    text.Family = ValTextFamilyOf(kind, k);
    switch (text.Family) {
    case TValTextFamily::RandomInteger:
        text.Text = RandomIntegerText(kind, random);
        break;
    case TValTextFamily::Boundary:
        text.Text = BoundaryText(kind, IndexInFamily(kind, k), random);
        break;
    case TValTextFamily::RandomFloat:
        text.Text = RandomFloatText(random);
        break;
    case TValTextFamily::ExponentEdge:
        text.Text = ExponentEdgeText(random);
        break;
    case TValTextFamily::LongDigits:
        text.Text = LongDigitsText(random);
        break;
    case TValTextFamily::Midpoint:
        text.Text = MidpointText(random);
        break;
    case TValTextFamily::Malformed:
        text = MalformedText(kind, IndexInFamily(kind, k), random);
        break;
    }
    return text;
}
