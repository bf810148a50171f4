// The cost of generating ValExt texts: nanoseconds per text for each family and for all texts
// together, over texts 0 .. count-1 of a seed. Each figure is the fastest of several rounds, the
// families taking turns within a round so that a slow phase of this shared machine hits all of
// them alike. Also prints the memory the decimal expansions' table of powers holds.
//
// Usage: ValTextGeneratorBench [count [seed [rounds]]]   (default: 200000 texts, seed 20261224,
// 3 rounds)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "challenges/ValDecimalExpansion.h"
#include "challenges/ValTextGenerator.h"
#include "platform/PerformanceCounter.h"
#include "platform/Priority.h"

namespace {

constexpr TValTextFamily kFamilies[] = {
    TValTextFamily::RandomInteger, TValTextFamily::Boundary, TValTextFamily::RandomFloat, TValTextFamily::ExponentEdge,
    TValTextFamily::LongDigits,    TValTextFamily::Midpoint, TValTextFamily::Malformed,
};

struct TMeasure {
    const char* Name;
    std::vector<uint64_t> Ks;  // the texts it generates
    int64_t Fastest = INT64_MAX;
    uint64_t Characters = 0;
};

// The characters generated, so that the work cannot be left out.
uint64_t Generate(const std::vector<uint64_t>& ks, uint64_t seed)
{
    uint64_t characters = 0;
    for (const uint64_t k : ks)
        characters += GenerateValText(TValTextKind::ValExt, seed, k).Text.size();
    return characters;
}

}  // namespace

int main(int argc, char** argv)
{
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261224;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    std::vector<TMeasure> measures;
    for (const TValTextFamily family : kFamilies) {
        TMeasure measure{ValTextFamilyName(family), {}};
        for (uint64_t k = 0; k < count; ++k)
            if (ValTextFamilyOf(TValTextKind::ValExt, k) == family)
                measure.Ks.push_back(k);
        measures.push_back(measure);
    }
    TMeasure all{"all ValExt texts", {}};
    for (uint64_t k = 0; k < count; ++k)
        all.Ks.push_back(k);
    measures.push_back(all);

    RaiseProcessPriority();
    SettleOnCounter();
    for (int round = 0; round < rounds; ++round)
        for (TMeasure& measure : measures) {
            const int64_t start = QueryPerformanceCounterTicks();
            measure.Characters = Generate(measure.Ks, seed);
            measure.Fastest = std::min(measure.Fastest, QueryPerformanceCounterTicks() - start);
        }
    RestoreProcessPriority();

    std::printf("ValExt texts 0 .. %llu of seed %llu, fastest of %d rounds\n", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(seed), rounds);
    std::printf("  %-18s %9s %12s %12s %10s\n", "family", "texts", "ns/text", "chars/text", "share");
    const double frequency = static_cast<double>(QueryPerformanceFrequencyValue());
    int64_t familiesTotal = 0;
    for (std::size_t i = 0; i + 1 < measures.size(); ++i)
        familiesTotal += measures[i].Fastest;
    for (const TMeasure& measure : measures) {
        const double texts = static_cast<double>(measure.Ks.size());
        std::printf("  %-18s %9zu %12.0f %12.1f %9.1f%%\n", measure.Name, measure.Ks.size(),
                    static_cast<double>(measure.Fastest) * 1e9 / frequency / texts,
                    static_cast<double>(measure.Characters) / texts,
                    100.0 * static_cast<double>(measure.Fastest) / static_cast<double>(familiesTotal));
    }
    std::printf("The table of powers of the decimal expansions holds %zu bytes.\n", DecimalExpansionTableBytes());
    return 0;
}
