#include "challenges/ValExtFastRounding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>

#include "challenges/ValDecimalExpansion.h"
#include "platform/PowersOfTen.h"
#include "platform/WideMultiply.h"

namespace {

// A value of the extended grid: Significand * 2^Exponent, normal with the top bit set, denormal
// below it at the smallest exponent (which the smallest normal value, 2^63 * 2^-16445, shares).
constexpr int32_t kSmallestExponent = -16445;
// From here on a significand with its top bit set is 2^16384 or more: an overflow.
constexpr int32_t kOverflowExponent = 16321;
constexpr uint64_t kTopBit = uint64_t{1} << 63;

struct TGridValue {
    uint64_t Significand = 0;
    int32_t Exponent = kSmallestExponent;
    bool operator==(const TGridValue&) const = default;
};

constexpr TGridValue kLargest{~uint64_t{0}, kOverflowExponent - 1};

TGridValue Next(TGridValue value)
{
    if (value.Significand == ~uint64_t{0})
        return {kTopBit, value.Exponent + 1};
    return {value.Significand + 1, value.Exponent};
}

Extended ToExtended(bool negative, TGridValue value)
{
    // The x87 layout: the significand with its integer bit, then sign and biased exponent (0 for
    // denormals and zero).
    uint16_t signAndExponent = negative ? 0x8000 : 0;
    if (value.Significand & kTopBit)
        signAndExponent = static_cast<uint16_t>(signAndExponent | (value.Exponent + 63 + 16383));
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &value.Significand, sizeof value.Significand);
    std::memcpy(bytes + sizeof value.Significand, &signAndExponent, sizeof signAndExponent);
    Extended result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

// An unsigned 256-bit number, least significant word first.
struct TWord256 {
    std::array<uint64_t, 4> Word{};
};

uint64_t AddWithCarry(uint64_t a, uint64_t b, uint64_t& carry)
{
    const uint64_t sum = a + b;
    const uint64_t total = sum + carry;
    carry = static_cast<uint64_t>(sum < a) + static_cast<uint64_t>(total < sum);
    return total;
}

TWord256 Add(const TWord256& a, const TWord256& b)
{
    TWord256 sum;
    uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i)
        sum.Word[i] = AddWithCarry(a.Word[i], b.Word[i], carry);
    return sum;
}

// a - b for a >= b.
TWord256 Subtract(const TWord256& a, const TWord256& b)
{
    TWord256 difference;
    uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const uint64_t step = a.Word[i] - b.Word[i];
        const uint64_t borrowOut = static_cast<uint64_t>(a.Word[i] < b.Word[i]) | static_cast<uint64_t>(step < borrow);
        difference.Word[i] = step - borrow;
        borrow = borrowOut;
    }
    return difference;
}

TWord256 Multiply(uint64_t aHigh, uint64_t aLow, uint64_t bHigh, uint64_t bLow)
{
    const TWideProduct lowLow = MultiplyWide(aLow, bLow);
    const TWideProduct lowHigh = MultiplyWide(aLow, bHigh);
    const TWideProduct highLow = MultiplyWide(aHigh, bLow);
    const TWideProduct highHigh = MultiplyWide(aHigh, bHigh);
    const TWord256 outer{{lowLow.Low, lowLow.High, highHigh.Low, highHigh.High}};
    const TWord256 first{{0, lowHigh.Low, lowHigh.High, 0}};
    const TWord256 second{{0, highLow.Low, highLow.High, 0}};
    return Add(Add(outer, first), second);
}

int BitLength(const TWord256& x)
{
    for (std::size_t i = 4; i-- > 0;)
        if (x.Word[i] != 0)
            return static_cast<int>(64 * i) + 64 - __builtin_clzll(x.Word[i]);
    return 0;
}

// The 64 bits from the given position up (0 <= position).
uint64_t BitsFrom(const TWord256& x, int position)
{
    const std::size_t word = static_cast<std::size_t>(position / 64);
    const int offset = position % 64;
    if (word >= 4)
        return 0;
    uint64_t bits = x.Word[word] >> offset;
    if (offset != 0 && word + 1 < 4)
        bits |= x.Word[word + 1] << (64 - offset);
    return bits;
}

bool BitAt(const TWord256& x, int position)
{
    return position < 256 && ((x.Word[static_cast<std::size_t>(position / 64)] >> (position % 64)) & 1) != 0;
}

bool AnyBitBelow(const TWord256& x, int position)
{
    const int end = std::min(position, 256);
    const std::size_t whole = static_cast<std::size_t>(end / 64);
    for (std::size_t i = 0; i < whole; ++i)
        if (x.Word[i] != 0)
            return true;
    const int rest = end % 64;
    return rest != 0 && (x.Word[whole] & ((uint64_t{1} << rest) - 1)) != 0;
}

struct TRounding {
    TGridValue Value;
    // The sign of the rounded value minus the exact one.
    int Direction = 0;
};

// x * 2^exponent (x not 0) rounded to the grid, ties to even.
TRounding RoundToGrid(const TWord256& x, int32_t exponent)
{
    const int32_t top = BitLength(x) - 1 + exponent;
    const int32_t unit = std::max(top - 63, kSmallestExponent);
    const int32_t shift = unit - exponent;
    // Fewer than 64 bits from the unit up: exact.
    if (shift <= 0)
        return {{x.Word[0] << -shift, unit}, 0};
    const TGridValue truncated{BitsFrom(x, shift), unit};
    const bool half = BitAt(x, shift - 1);
    const bool rest = AnyBitBelow(x, shift - 1);
    if (!half && !rest)
        return {truncated, 0};
    if (!half || (!rest && (truncated.Significand & 1) == 0))
        return {truncated, -1};
    return {Next(truncated), 1};
}

// 10^0 .. 10^31, exact in 128 bits, normalised like the rounded ones of PowersOfTenWide.
constexpr std::array<TWidePower, 32> MakeExactPowers()
{
    std::array<TWidePower, 32> powers{};
    uint64_t high = 0;
    uint64_t low = 1;
    for (std::size_t n = 0; n < powers.size(); ++n) {
        uint64_t normalHigh = high;
        uint64_t normalLow = low;
        int32_t shift = 0;
        while (!(normalHigh >> 63)) {
            normalHigh = (normalHigh << 1) | (normalLow >> 63);
            normalLow <<= 1;
            ++shift;
        }
        powers[n] = {normalHigh, normalLow, -shift};
        // Times ten as 8x + 2x; 10^32 still fits 128 bits.
        const uint64_t eightLow = low << 3;
        const uint64_t eightHigh = (high << 3) | (low >> 61);
        const uint64_t twoLow = low << 1;
        const uint64_t twoHigh = (high << 1) | (low >> 63);
        low = eightLow + twoLow;
        high = eightHigh + twoHigh + (low < eightLow ? 1 : 0);
    }
    return powers;
}

constexpr std::array<TWidePower, 32> kExactPowers = MakeExactPowers();

constexpr std::array<uint64_t, 20> MakePowers(uint64_t base)
{
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t& entry : powers) {
        entry = power;
        power *= base;
    }
    return powers;
}

// 10^0 .. 10^19 and 5^0 .. 5^19.
constexpr std::array<uint64_t, 20> kPowersOfTen64 = MakePowers(10);
constexpr std::array<uint64_t, 20> kPowersOfFive64 = MakePowers(5);

// The product of two normalised 128-bit significands, truncated to 128 bits and normalised.
TWidePower Product(const TWidePower& a, const TWidePower& b)
{
    const TWord256 p = Multiply(a.High, a.Low, b.High, b.Low);
    int32_t exponent = a.Exponent + b.Exponent + 128;
    uint64_t high = p.Word[3];
    uint64_t low = p.Word[2];
    if (!(high >> 63)) {
        high = (high << 1) | (low >> 63);
        low = (low << 1) | (p.Word[1] >> 63);
        --exponent;
    }
    return {high, low, exponent};
}

// A power of ten in 128 bits and how far the exact one may lie from it.
struct TPowerOfTen {
    TWidePower Power{};
    // In units of the last of the 128 bits.
    uint32_t Error = 0;
};

// 10^n: exact up to 10^31, else a table entry (relative error at most 2^-128) times an exact small
// power, and below the table two entries. Each truncated product adds less than 2^-127; the error
// in units of the last bit is at most the relative error in units of 2^-128, plus one for what
// the first-order sum leaves out.
bool PowerOfTen(int64_t n, TPowerOfTen& power)
{
    if (n >= 0 && n < 32) {
        power = {kExactPowers[static_cast<std::size_t>(n)], 0};
        return true;
    }
    const int64_t small = ((n % 32) + 32) % 32;
    const int64_t large = (n - small) / 32;
    constexpr int64_t kLast = kPowersOfTenWideFirst + static_cast<int64_t>(std::size(PowersOfTenWide)) - 1;
    if (large > kLast || large < 2 * kPowersOfTenWideFirst)
        return false;
    uint32_t relative;
    if (large >= kPowersOfTenWideFirst) {
        power.Power = PowersOfTenWide[static_cast<std::size_t>(large - kPowersOfTenWideFirst)];
        relative = 1;
    } else {
        power.Power =
            Product(PowersOfTenWide[0], PowersOfTenWide[static_cast<std::size_t>(large - 2 * kPowersOfTenWideFirst)]);
        relative = 1 + 1 + 2;
    }
    if (small != 0) {
        power.Power = Product(power.Power, kExactPowers[static_cast<std::size_t>(small)]);
        relative += 2;
    }
    power.Error = relative + 1;
    return true;
}

// The digits from..from+count-1 as an integer (count at most 19).
uint64_t DigitsValue(const TDecimalValue& value, std::size_t from, std::size_t count)
{
    uint64_t result = 0;
    for (std::size_t i = from; i < from + count; ++i)
        result = result * 10 + static_cast<uint64_t>(value.Digit(i) - '0');
    return result;
}

// The number lies in [Low, High] * 2^Exponent; Exact when Low = High is the number itself.
struct TBracket {
    TWord256 Low;
    TWord256 High;
    int32_t Exponent = 0;
    bool Exact = false;
};

// From the first 38 digits as w (below 2^127) and 10^q as p to its error e: the number lies in
// [w * (p - e), w * (p + e)], up to (w + 1) * (p + e) where digits beyond the 38th are cut off.
bool Bracket(const TDecimalValue& value, TBracket& bracket)
{
    const std::size_t count = value.DigitCount();
    const std::size_t used = std::min<std::size_t>(count, 38);
    // The last digit is not 0, so the cut-off ones are never all zeros.
    const bool cut = count > used;
    const std::size_t highDigits = std::min<std::size_t>(used, 19);
    uint64_t wHigh = 0;
    uint64_t wLow = DigitsValue(value, 0, highDigits);
    if (used > highDigits) {
        const TWideProduct scaled = MultiplyWide(wLow, kPowersOfTen64[used - highDigits]);
        const uint64_t rest = DigitsValue(value, highDigits, used - highDigits);
        wLow = scaled.Low + rest;
        wHigh = scaled.High + (wLow < rest ? 1 : 0);
    }
    const int64_t q = value.Point - static_cast<int64_t>(used);
    // A quotient by a power of five that leaves no remainder is exact too.
    if (!cut && wHigh == 0 && q < 0 && -q < static_cast<int64_t>(kPowersOfFive64.size()) &&
        wLow % kPowersOfFive64[static_cast<std::size_t>(-q)] == 0) {
        bracket.Low.Word = {wLow / kPowersOfFive64[static_cast<std::size_t>(-q)], 0, 0, 0};
        bracket.High = bracket.Low;
        bracket.Exponent = static_cast<int32_t>(q);
        bracket.Exact = true;
        return true;
    }
    TPowerOfTen power;
    if (!PowerOfTen(q, power))
        return false;
    const TWord256 product = Multiply(wHigh, wLow, power.Power.High, power.Power.Low);
    bracket.Low = product;
    bracket.High = product;
    bracket.Exponent = power.Power.Exponent;
    bracket.Exact = power.Error == 0 && !cut;
    if (power.Error != 0) {
        const TWord256 spread = Multiply(wHigh, wLow, 0, power.Error);
        bracket.Low = Subtract(product, spread);
        bracket.High = Add(product, spread);
    }
    if (cut) {
        bracket.High = Add(bracket.High, TWord256{{power.Power.Low, power.Power.High, 0, 0}});
        bracket.High = Add(bracket.High, TWord256{{power.Error, 0, 0, 0}});
    }
    return true;
}

}  // namespace

std::optional<TExactExtended> RoundDecimalFast(const TDecimalValue& value, TExactComparison compare,
                                               TExtRoundingPath& path)
{
    TBracket bracket;
    if (!Bracket(value, bracket))
        return std::nullopt;
    const TRounding below = RoundToGrid(bracket.Low, bracket.Exponent);
    const TRounding above = RoundToGrid(bracket.High, bracket.Exponent);
    bool compared = false;
    TGridValue result = below.Value;
    if (!(below.Value == above.Value)) {
        // The interval is far narrower than a unit: it holds one midpoint, between neighbours.
        const TGridValue next = Next(below.Value);
        if (!(next == above.Value))
            return std::nullopt;
        const int side = compare(value, below.Value.Significand, below.Value.Exponent);
        compared = true;
        if (side > 0 || (side == 0 && (below.Value.Significand & 1) != 0))
            result = next;
    }
    TExactExtended rounded;
    if (result.Exponent >= kOverflowExponent) {
        const Extended infinity = std::numeric_limits<Extended>::infinity();
        rounded = {value.Negative ? -infinity : infinity, true, false};
    } else {
        rounded.Value = ToExtended(value.Negative, result);
        if (result == kLargest) {
            // Beyond the largest value where even the interval's lower end is; not where its upper
            // end is at most the largest value; else only an exact comparison tells.
            if (below.Value == kLargest && below.Direction < 0) {
                rounded.AboveLargest = true;
            } else if (!(above.Value == kLargest && above.Direction >= 0)) {
                rounded.AboveLargest = compare(value, kLargest.Significand >> 1, kLargest.Exponent + 1) > 0;
                compared = true;
            }
        }
    }
    path = compared ? TExtRoundingPath::Midpoint : bracket.Exact ? TExtRoundingPath::Exact : TExtRoundingPath::Bracket;
    return rounded;
}

int CompareDecimalWithMidpoint(const TDecimalValue& value, uint64_t half, int32_t exponent)
{
    // Both as 0.D * 10^P with D's first digit not zero: the larger point is the larger number, and
    // at the same point the digits decide, a number that runs out first being the smaller.
    const TDecimalExpansion& midpoint = ExactMidpointExpansion(half, exponent);
    const std::size_t count = value.DigitCount();
    std::size_t first = 0;
    while (first < count && value.Digit(first) == '0')
        ++first;
    std::size_t end = count;
    while (end > first && value.Digit(end - 1) == '0')
        --end;
    if (first == end)
        return -1;
    const int64_t point = value.Point - static_cast<int64_t>(first);
    if (point != midpoint.Point)
        return point < midpoint.Point ? -1 : 1;
    // The number's digits in its two parts, each compared with the midpoint's at once.
    const std::string_view digits = midpoint.Digits;
    std::size_t at = 0;
    for (std::string_view part : {value.Head, value.Tail}) {
        const std::size_t from = std::min(first, part.size());
        const std::size_t to = std::min(end, part.size());
        first -= from;
        end -= to;
        part = part.substr(from, to - from);
        const std::size_t n = std::min(part.size(), digits.size() - at);
        if (const int order = part.compare(0, n, digits.substr(at, n)); order != 0)
            return order < 0 ? -1 : 1;
        at += n;
        if (n < part.size())
            return 1;
    }
    return at == digits.size() ? 0 : -1;
}
