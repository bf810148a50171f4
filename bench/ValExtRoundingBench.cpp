// The exact ValExt model's rounding step on the generated texts of each ValExt family: which step
// decides how many roundings, and the time per text of the fast steps (with MPFR where they leave
// a number to it) against MPFR alone.
//
//   ValExtRoundingBench [texts per family [seed]]
//
// The roundings are those the model makes while it reads each text (default 20000 texts per
// family, seed 1); each is timed again on its own, the fastest of three rounds for each way.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "challenges/ValExtModel.h"
#include "challenges/ValTextGenerator.h"

namespace {

struct TRounding {
    bool Negative = false;
    std::string IntegerDigits;
    std::string FractionDigits;
    int64_t Exponent = 0;
};

class TRecorder : public TExtRoundingObserver {
public:
    std::vector<TRounding> Roundings;
    std::array<uint64_t, kExtRoundingPathCount> Paths{};

    void Rounded(const TExtRoundingCall& call) override
    {
        Roundings.push_back(
            {call.Negative, std::string(call.IntegerDigits), std::string(call.FractionDigits), call.Exponent});
        ++Paths[static_cast<std::size_t>(call.Path)];
    }
};

constexpr TValTextFamily kFamilies[] = {
    TValTextFamily::RandomInteger, TValTextFamily::Boundary, TValTextFamily::RandomFloat, TValTextFamily::ExponentEdge,
    TValTextFamily::LongDigits,    TValTextFamily::Midpoint, TValTextFamily::Malformed};

// Nanoseconds for all the roundings, the fastest of three rounds.
template <typename TRound>
double Time(const std::vector<TRounding>& roundings, TRound round, uint64_t& checksum)
{
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (const TRounding& rounding : roundings) {
            const TExactExtended result =
                round(rounding.Negative, rounding.IntegerDigits, rounding.FractionDigits, rounding.Exponent);
            checksum += static_cast<uint64_t>(result.Value != 0) + static_cast<uint64_t>(result.MayOverflow());
        }
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(stop - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const uint64_t perFamily = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::printf("%-15s %9s %9s %9s %9s %9s %9s %12s %12s\n", "family", "roundings", "trivial", "exact", "bracket",
                "midpoint", "mpfr", "MPFR us/text", "fast us/text");
    uint64_t checksum = 0;
    double allMpfr = 0;
    double allFast = 0;
    for (const TValTextFamily family : kFamilies) {
        TRecorder recorder;
        TExtRoundingObserver* previous = SetExtRoundingObserver(&recorder);
        uint64_t texts = 0;
        for (uint64_t k = 0; texts < perFamily; ++k) {
            if (ValTextFamilyOf(TValTextKind::ValExt, k) != family)
                continue;
            ValExtAllowedAnswers(GenerateValText(TValTextKind::ValExt, seed, k).Text);
            ++texts;
        }
        SetExtRoundingObserver(previous);
        const double mpfr = Time(recorder.Roundings, &ExactExtendedByMpfr, checksum);
        const double fast = Time(
            recorder.Roundings,
            [](bool negative, std::string_view integerDigits, std::string_view fractionDigits, int64_t exponent) {
                return ExactExtended(negative, integerDigits, fractionDigits, exponent);
            },
            checksum);
        allMpfr += mpfr;
        allFast += fast;
        const auto& p = recorder.Paths;
        std::printf("%-15s %9zu %9llu %9llu %9llu %9llu %9llu %12.3f %12.3f\n", ValTextFamilyName(family),
                    recorder.Roundings.size(), static_cast<unsigned long long>(p[0]),
                    static_cast<unsigned long long>(p[1]), static_cast<unsigned long long>(p[2]),
                    static_cast<unsigned long long>(p[3]), static_cast<unsigned long long>(p[4]),
                    mpfr / 1000 / static_cast<double>(texts), fast / 1000 / static_cast<double>(texts));
    }
    const double texts = static_cast<double>(perFamily * std::size(kFamilies));
    std::printf("all families: MPFR %.3f us per text, fast %.3f us per text (checksum %llu)\n", allMpfr / 1000 / texts,
                allFast / 1000 / texts, static_cast<unsigned long long>(checksum));
    return 0;
}
