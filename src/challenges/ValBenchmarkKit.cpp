/*
 * Builds the text arrays that the benchmarks convert and turns tick counts into scores.
 * MakeBenchmarkTexts walks a table's index range once, in order, and writes one text per index
 * with the help of small formatting routines. BenchmarkScore relates the fastest time to the
 * performance counter's frequency.
 */
#include "challenges/ValBenchmarkKit.h"

#include <charconv>

#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"

namespace {

std::string DecimalText(int64_t value)
{
    // An int64_t needs at most 20 characters, so the conversion cannot run out of room. to_chars
    // writes no terminator, hence the pointer pair below.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Upper-case hexadecimal digits of the pattern, no leading zeros ("0" for zero).
std::string HexText(uint64_t pattern)
{
    // Filled from the back, since the lowest digit comes first; 16 places hold a full 64-bit
    // pattern.
    char buffer[16];
    char* p = buffer + sizeof buffer;
    do {
        *--p = "0123456789ABCDEF"[pattern & 15];
        pattern >>= 4;
    } while (pattern != 0);
    return std::string(p, buffer + sizeof buffer);
}

// The remainder truncates toward zero, so negative i pick their prefix by |i mod 5|.
const char* HexPrefix(int32_t i)
{
    static const char* const prefixes[5] = {"$", "0x", "0X", "x", "X"};
    const int32_t r = i % 5;
    return prefixes[r < 0 ? -r : r];
}

}  // namespace

std::vector<std::string> MakeBenchmarkTexts(const TBenchmarkTextTable& table)
{
    if (table.High < table.Low)
        AssertionFailed("MakeBenchmarkTexts: empty index range");
    // Widened before subtracting, as the difference may exceed int32_t; -99999 to 999999 gives
    // 1099999 entries.
    std::vector<std::string> texts(static_cast<std::size_t>(int64_t(table.High) - table.Low + 1));
    std::string* entry = texts.data();
    switch (table.Kind) {
    case TBenchmarkTextKind::Decimal:
        for (int64_t i = table.Low; i <= table.High; ++i)
            *entry++ = DecimalText(i * table.Factor);
        break;
    case TBenchmarkTextKind::PrefixedHex32:
        // With factor 3, i = -3 gives -9 and the text "xFFFFFFF7".
        for (int32_t i = table.Low; i <= table.High; ++i)
            *entry++ = HexPrefix(i) + HexText(static_cast<uint32_t>(static_cast<int64_t>(i) * table.Factor));
        break;
    case TBenchmarkTextKind::PrefixedHex64:
        for (int32_t i = table.Low; i <= table.High; ++i)
            *entry++ = HexPrefix(i) + HexText(static_cast<uint64_t>(static_cast<int64_t>(i) * table.Factor));
        break;
    case TBenchmarkTextKind::GrowingGeneral: {
        const Extended factor = 1.0005L;
        Extended x = factor;
        for (int32_t i = table.Low; i <= table.High; ++i) {
            // Multiplying before writing makes the first entry 1.0005 squared; each entry inherits
            // the rounding of those before it.
            x = ExtMul(x, factor);
            *entry++ = FormatGeneral(x);
        }
        break;
    }
    }
    return texts;
}

// At 10000000 ticks per second, 25000000 ticks with scale 1000 score 2500. At that scale the ticks
// must stay below about 9.2e15 for the product to fit.
double BenchmarkScore(int64_t fastestTicks, int64_t millisecondsScale)
{
    // The product is formed in 64 bits first, then both sides go to floating point.
    return static_cast<double>(fastestTicks * millisecondsScale) / static_cast<double>(PerformanceFrequency);
}
