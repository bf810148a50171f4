#include "challenges/ValDecimalExpansion.h"

#include <array>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Natural numbers in base 10^9, least significant limb first: nine digits to a 32-bit limb, and
// a 64-bit word holds the sum of several limb products.
constexpr uint64_t kBase = 1000000000;
constexpr std::size_t kLimbDigits = 9;
using TLimbs = std::vector<uint32_t>;

// A table step is the largest power of its prime that a short multiplication takes in one pass.
constexpr int64_t kFiveStep = 27;
constexpr uint64_t kFiveToStep = 7450580596923828125ull;
constexpr int64_t kTwoStep = 63;
constexpr uint64_t kTwoToStep = uint64_t(1) << kTwoStep;
// Down to 2^-16446, the midpoint below the smallest extended denormal, and up past the largest
// extended value.
constexpr int64_t kTableExponent = 16448;

// limbs *= factor, for factor up to 2^63. The factor is split at 10^9, so that every partial
// product and carry stays below 2^64.
void MultiplyShort(TLimbs& limbs, uint64_t factor)
{
    const uint64_t high = factor / kBase;
    const uint64_t low = factor % kBase;
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
        const uint64_t part = limb * low + carry;
        carry = limb * high + part / kBase;
        limb = static_cast<uint32_t>(part % kBase);
    }
    while (carry != 0) {
        limbs.push_back(static_cast<uint32_t>(carry % kBase));
        carry /= kBase;
    }
}

// A value below 2^128 times a power below 2^63 has at most 7 limbs; a column of the long
// product then adds at most 7 limb products and a carry below 7 * 10^9, and stays below 2^64.
constexpr std::size_t kMaxShortLimbs = 7;
static_assert(kMaxShortLimbs * kBase <= UINT64_MAX - kMaxShortLimbs * (kBase - 1) * (kBase - 1));

// a * b for b of at most kMaxShortLimbs limbs, column by column: one division per limb of the
// product.
TLimbs MultiplyLong(std::span<const uint32_t> a, const TLimbs& b)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    TLimbs product(n + m);
    uint64_t carry = 0;
    for (std::size_t k = 0; k + 1 < n + m; ++k) {
        uint64_t sum = carry;
        const std::size_t first = k >= n ? k - n + 1 : 0;
        const std::size_t last = std::min(k, m - 1);
        for (std::size_t j = first; j <= last; ++j)
            sum += uint64_t(a[k - j]) * b[j];
        product[k] = static_cast<uint32_t>(sum % kBase);
        carry = sum / kBase;
    }
    product[n + m - 1] = static_cast<uint32_t>(carry);
    while (product.size() > 1 && product.back() == 0)
        product.pop_back();
    return product;
}

// prime^(step * j) for j = 0 .. count-1, one after the other in one block.
class TPowerTable {
public:
    TPowerTable(uint64_t stepFactor, std::size_t count)
    {
        TLimbs power{1};
        FStarts.push_back(0);
        for (std::size_t j = 0; j < count; ++j) {
            FLimbs.insert(FLimbs.end(), power.begin(), power.end());
            FStarts.push_back(FLimbs.size());
            MultiplyShort(power, stepFactor);
        }
        FLimbs.shrink_to_fit();
    }
    std::size_t Count() const { return FStarts.size() - 1; }
    std::span<const uint32_t> Power(std::size_t j) const
    {
        return {FLimbs.data() + FStarts[j], FStarts[j + 1] - FStarts[j]};
    }
    std::size_t Bytes() const
    {
        return FLimbs.capacity() * sizeof(uint32_t) + FStarts.capacity() * sizeof(std::size_t);
    }

private:
    TLimbs FLimbs;
    std::vector<std::size_t> FStarts;
};

struct TPowerTables {
    TPowerTable Fives{kFiveToStep, static_cast<std::size_t>(kTableExponent / kFiveStep + 1)};
    TPowerTable Twos{kTwoToStep, static_cast<std::size_t>(kTableExponent / kTwoStep + 1)};
};

// Built at the first use; several threads may expand at once, and a local static is initialised
// once for all of them.
const TPowerTables& PowerTables()
{
    static const TPowerTables tables;
    return tables;
}

// The value's limbs, by long division of its four 32-bit words by 10^9.
TLimbs LimbsOf(uint64_t high, uint64_t low)
{
    uint32_t words[4] = {static_cast<uint32_t>(high >> 32), static_cast<uint32_t>(high),
                         static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(low)};
    TLimbs limbs;
    do {
        uint64_t remainder = 0;
        for (uint32_t& word : words) {
            const uint64_t current = remainder << 32 | word;
            word = static_cast<uint32_t>(current / kBase);
            remainder = current % kBase;
        }
        limbs.push_back(static_cast<uint32_t>(remainder));
    } while ((words[0] | words[1] | words[2] | words[3]) != 0);
    return limbs;
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The nine digits of a limb, with leading zeros, from end - 9 on, two at a time out of the limb
// read as a fixed-point number of 10^8 units with 57 fraction bits: no division, and no carry
// between the digits. The scale is rounded up so that no digit comes out one short; its excess
// stays below 0.17 of the last digit's unit for any limb, too little to reach the next digit.
void WriteNineDigits(char* end, uint32_t limb)
{
    constexpr uint64_t kToFraction = 1441151881;  // 2^57 / 10^8, rounded up
    constexpr uint64_t kFraction = (uint64_t(1) << 57) - 1;
    char* p = end - kLimbDigits;
    uint64_t fixed = limb * kToFraction;
    *p++ = static_cast<char>('0' + (fixed >> 57));
    for (int pair = 0; pair < 4; ++pair, p += 2) {
        fixed = (fixed & kFraction) * 100;
        const auto digits = static_cast<uint32_t>(fixed >> 57);
        std::memcpy(p, kDigitPairs + 2 * digits, 2);
    }
}

// The number's digits, without leading zeros; the number is not zero.
std::string DigitsOf(const TLimbs& limbs)
{
    const std::string top = std::to_string(limbs.back());
    std::string digits(top.size() + (limbs.size() - 1) * kLimbDigits, '0');
    digits.replace(0, top.size(), top);
    char* end = digits.data() + digits.size();
    for (std::size_t i = 0; i + 1 < limbs.size(); ++i, end -= kLimbDigits)
        WriteNineDigits(end, limbs[i]);
    return digits;
}

TDecimalExpansion Expand(uint64_t high, uint64_t low, int64_t power)
{
    if (high == 0 && low == 0)
        return {};
    const TPowerTables& tables = PowerTables();
    // value * 2^power = value * 5^-power / 10^-power: the digits of an integer either way.
    const bool fives = power < 0;
    const TPowerTable& table = fives ? tables.Fives : tables.Twos;
    const int64_t step = fives ? kFiveStep : kTwoStep;
    const uint64_t stepFactor = fives ? kFiveToStep : kTwoToStep;
    const int64_t exponent = fives ? -power : power;
    const auto steps = static_cast<std::size_t>(exponent / step);
    const std::size_t fromTable = std::min(steps, table.Count() - 1);
    TLimbs factor = LimbsOf(high, low);
    uint64_t rest = 1;
    for (int64_t i = 0; i < exponent % step; ++i)
        rest *= fives ? 5 : 2;
    MultiplyShort(factor, rest);
    TLimbs number = MultiplyLong(table.Power(fromTable), factor);
    // Beyond the table, a pass per step.
    for (std::size_t i = fromTable; i < steps; ++i)
        MultiplyShort(number, stepFactor);
    TDecimalExpansion expansion{DigitsOf(number), 0};
    expansion.Point = static_cast<int32_t>(static_cast<int64_t>(expansion.Digits.size()) + std::min<int64_t>(power, 0));
    expansion.Digits.resize(expansion.Digits.find_last_not_of('0') + 1);
    return expansion;
}

}  // namespace

TDecimalExpansion ExactDecimalExpansion(uint64_t high, uint64_t low, int32_t power)
{
    return Expand(high, low, power);
}

const TDecimalExpansion& ExactMidpointExpansion(uint64_t significand, int32_t exponent)
{
    // A text near a midpoint has it expanded by the generator, then by the exact model for each
    // routine's answer and for every text the shrinker tries: the last few are kept. A midpoint
    // (2s + 1) * 2^(e - 1) has one pair (s, e).
    struct TEntry {
        bool Used = false;
        uint64_t Significand = 0;
        int32_t Exponent = 0;
        TDecimalExpansion Expansion;
    };
    static thread_local std::array<TEntry, 4> entries;
    static thread_local std::size_t next = 0;
    for (const TEntry& entry : entries)
        if (entry.Used && entry.Significand == significand && entry.Exponent == exponent)
            return entry.Expansion;
    TEntry& entry = entries[next];
    next = (next + 1) % entries.size();
    entry.Used = true;
    entry.Significand = significand;
    entry.Exponent = exponent;
    entry.Expansion = Expand(significand >> 63, significand << 1 | 1, int64_t(exponent) - 1);
    return entry.Expansion;
}

std::size_t DecimalExpansionTableBytes()
{
    return PowerTables().Fives.Bytes() + PowerTables().Twos.Bytes();
}
