// The timing loop shared by the seven Val benchmarks and the tables that say which texts each
// benchmark converts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ZentakChallengeUnit.h"
#include "platform/ForeignCode.h"
#include "platform/PerformanceCounter.h"

// How entry i of a benchmark's text array is made from i.
enum class TBenchmarkTextKind : uint8_t {
    Decimal,  // decimal text of i * Factor (64-bit product)
    PrefixedHex32,  // prefix by i mod 5, then hex of the 32-bit pattern of i * Factor
    PrefixedHex64,  // prefix by i mod 5, then hex of the 64-bit pattern of i * Factor
    GrowingGeneral,  // general format of 1.0005^(i+2), built by repeated extended products
};

struct TBenchmarkTextTable {
    int32_t Low;  // lowest index of the text array
    int32_t High;  // highest index
    TBenchmarkTextKind Kind;
    int64_t Factor;  // multiplier of i (unused by GrowingGeneral)
    int64_t MillisecondsScale;  // 1000 gives milliseconds; ValExt 3 halves its score with 500
};

inline constexpr TBenchmarkTextTable ValLongBenchmarkTexts[2] = {
    {-99999, 999999, TBenchmarkTextKind::Decimal, 3, 1000},
    {-99999, 999999, TBenchmarkTextKind::PrefixedHex32, 3, 1000},
};
inline constexpr TBenchmarkTextTable ValInt64BenchmarkTexts[2] = {
    {-99999, 999999, TBenchmarkTextKind::Decimal, 3333333, 1000},
    {-99999, 999999, TBenchmarkTextKind::PrefixedHex64, 3333333, 1000},
};
inline constexpr TBenchmarkTextTable ValExtBenchmarkTexts[3] = {
    {-9999, 999999, TBenchmarkTextKind::Decimal, 33, 1000},
    {-9999, 999999, TBenchmarkTextKind::Decimal, 3333333, 1000},
    {0, 999999, TBenchmarkTextKind::GrowingGeneral, 0, 500},
};

// The benchmark's text array, entry i at [i - Low]; every entry its own text.
std::vector<std::string> MakeBenchmarkTexts(const TBenchmarkTextTable& table);

inline constexpr int kBenchmarkRepetitions = 5;
inline constexpr int kBenchmarkPasses = 3;
// The progress total stays 4 although five repetitions are reported: scores and progress
// displays of the contest were made with it.
inline constexpr int32_t kBenchmarkProgressTotal = 4;

// Fastest repetition, scaled: ticks * scale / PerformanceFrequency.
double BenchmarkScore(int64_t fastestTicks, int64_t millisecondsScale);

// Five repetitions of three passes, each text converted twice in a row; returns the fewest
// ticks of one repetition. Only candidate calls and the bare loop lie between the readings.
// (Side-by-side comparisons outside the product ask for fewer repetitions per call.)
template <class TFunction>
int64_t TimeBenchmarkRepetitions(TFunction candidate, const char* const* texts, std::size_t count,
                                 TZentakChallengeCallback& callback, int repetitions = kBenchmarkRepetitions)
{
    int64_t ticks[kBenchmarkRepetitions];
    int32_t code;  // receives every call's position, never read
    repetitions = std::clamp(repetitions, 1, kBenchmarkRepetitions);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const int64_t start = QueryPerformanceCounterTicks();
        for (int pass = 0; pass < kBenchmarkPasses; ++pass) {
            for (const char *const *p = texts, *const *end = texts + count; p != end; ++p) {
                candidate(*p, code);
                candidate(*p, code);
            }
        }
        const int64_t stop = QueryPerformanceCounterTicks();
        ticks[repetition] = stop - start;
        callback.ReportProgress(repetition + 1, kBenchmarkProgressTotal);
    }
    return *std::min_element(ticks, ticks + repetitions);
}

// One benchmark run: builds the table's texts (released on every path, also when the
// candidate raises), times them and returns the score in milliseconds.
template <class TFunction>
double RunValBenchmark(TFunction candidate, TZentakChallengeCallback& callback, const TBenchmarkTextTable& table)
{
    const std::vector<std::string> texts = MakeBenchmarkTexts(table);
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    for (const std::string& text : texts)
        pointers.push_back(text.empty() ? nullptr : text.c_str());
    // Guarded as a whole, so that the timed calls are bare; the loop holds nothing to destroy.
    int64_t fastest = 0;
    GuardForeignCode(
        [&] { fastest = TimeBenchmarkRepetitions(candidate, pointers.data(), pointers.size(), callback); });
    return BenchmarkScore(fastest, table.MillisecondsScale);
}

// A TBenchmarkFunction for one table: the challenge lists these.
template <class TFunction, const TBenchmarkTextTable* Table>
double ValBenchmark(TCodePointer address, TZentakChallengeCallback& callback)
{
    return RunValBenchmark(reinterpret_cast<TFunction>(address), callback, *Table);
}
