// The exact ValExt model's fast rounding steps against MPFR alone on a million generated texts of
// every ValExt family, through the model's own reading of each text: every rounding it makes must
// come out the same, field by field and the value bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "challenges/ValTextGenerator.h"
#include "support/ExtRoundingCheck.h"

namespace {

// The program's default seed: the texts an extended validation judges first.
constexpr uint64_t kSeed = 20261224;
// A multiple of kChunk, so the chunks come out as 500 whole ones for each family.
constexpr uint64_t kTextsPerFamily = 1000000;
constexpr uint64_t kChunk = 2000;
constexpr std::size_t kShownDifferences = 20;

constexpr TValTextFamily kFamilies[] = {
    TValTextFamily::RandomInteger, TValTextFamily::Boundary, TValTextFamily::RandomFloat, TValTextFamily::ExponentEdge,
    TValTextFamily::LongDigits,    TValTextFamily::Midpoint, TValTextFamily::Malformed};

// Serves both as one thread's private count and as the merged result for the family.
struct TFamilyTally {
    std::array<uint64_t, kExtRoundingPathCount> Paths{};
    uint64_t Differences = 0;
    std::vector<std::string> Shown;
};

// Text i of the family: the generator's text k of the i-th k whose slot is the family's.
uint64_t TextNumber(const std::vector<uint64_t>& slots, uint64_t i)
{
    // Relies on the families repeating every 20 text numbers, and needs at least one slot. With
    // slots {3, 7}, i = 5 gives 20 * 2 + 7 = 47.
    return 20 * (i / slots.size()) + slots[static_cast<std::size_t>(i % slots.size())];
}

TFamilyTally CheckFamily(TValTextFamily family)
{
    // Filled before the threads start and only read by them, so it needs no lock.
    std::vector<uint64_t> slots;
    for (uint64_t k = 0; k < 20; ++k)
        if (ValTextFamilyOf(TValTextKind::ValExt, k) == family)
            slots.push_back(k);
    TFamilyTally tally;
    std::mutex merge;
    std::atomic<uint64_t> nextChunk{0};
    auto work = [&] {
        TFamilyTally own;
        for (;;) {
            // fetch_add returns the old value, so no two threads get the same chunk. Once the
            // texts run out, each thread draws one start past the end and stops.
            const uint64_t first = nextChunk.fetch_add(kChunk);
            if (first >= kTextsPerFamily)
                break;
            for (uint64_t i = first; i < std::min(first + kChunk, kTextsPerFamily); ++i) {
                const std::string text = GenerateValText(TValTextKind::ValExt, kSeed, TextNumber(slots, i)).Text;
                for (const TRecordedRounding& rounding : RoundingsOf(text)) {
                    // Counted before the comparison, so the path totals include roundings that
                    // differ. One text can add several roundings.
                    ++own.Paths[static_cast<std::size_t>(rounding.Path)];
                    const std::string difference = DifferenceFromMpfr(rounding);
                    if (difference.empty())
                        continue;
                    // Every difference counts here, while the kept texts stop at
                    // kShownDifferences, so a widespread fault can't flood the log or memory.
                    ++own.Differences;
                    if (own.Shown.size() < kShownDifferences)
                        own.Shown.push_back("'" + text.substr(0, 200) + "': " + difference);
                }
            }
        }
        // Taken once per thread, after its last chunk, so the checking itself runs without
        // contention. Which differences survive the second cap depends on the order in which
        // threads finish.
        const std::lock_guard<std::mutex> lock(merge);
        for (std::size_t p = 0; p < kExtRoundingPathCount; ++p)
            tally.Paths[p] += own.Paths[p];
        tally.Differences += own.Differences;
        for (std::string& shown : own.Shown)
            if (tally.Shown.size() < kShownDifferences)
                tally.Shown.push_back(std::move(shown));
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the count is unknown; max still starts one thread.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    // The workers hold references to this function's locals, so all must end before tally is
    // returned.
    for (std::thread& thread : threads)
        thread.join();
    return tally;
}

}  // namespace

TEST(ExtRoundingSlowTest, FastStepsRoundEveryFamilyLikeMpfr)
{
    for (const TValTextFamily family : kFamilies) {
        SCOPED_TRACE(ValTextFamilyName(family));
        const auto start = std::chrono::steady_clock::now();
        const TFamilyTally tally = CheckFamily(family);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string paths;
        for (std::size_t p = 0; p < kExtRoundingPathCount; ++p)
            paths += " " + std::string(ExtRoundingPathName(static_cast<TExtRoundingPath>(p))) + " " +
                std::to_string(tally.Paths[p]);
        std::printf("%s, %llu texts in %.1f s, roundings by step:%s\n", ValTextFamilyName(family),
                    static_cast<unsigned long long>(kTextsPerFamily), seconds, paths.c_str());
        // Judges the full count; the loop below adds at most 20 examples as failures of their own.
        EXPECT_EQ(tally.Differences, 0u);
        for (const std::string& shown : tally.Shown)
            ADD_FAILURE() << shown;
    }
}
