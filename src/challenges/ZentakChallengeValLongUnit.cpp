#include "challenges/ZentakChallengeValLongUnit.h"

#include <string>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValLongValidators.h"

namespace {

TZentakChallengeValLong* Instance = nullptr;
// Holds the zero-length probe's text between runs.
std::string ProbeText;

constexpr TBenchmarkFunction kBenchmarks[] = {
    &ValBenchmark<TValLongFunction, &ValLongBenchmarkTexts[0]>,
    &ValBenchmark<TValLongFunction, &ValLongBenchmarkTexts[1]>,
};

// In list order: name, routine, how many chunks it may be cut into.
constexpr TValidatorEntry kValidators[] = {
    {"TextTable", &ValLongValidator1, 1},
    {"RangesAroundZeroAndTheLimits", &ValLongValidator2, 1},
    {"DecimalStepsAcrossTheRange", &ValLongValidator3, 1},
    {"HexStepsAcrossTheRange", &ValLongValidator4, 1},
    {"CopiedConstants", &ValLongValidator5, 1},
    {"ZeroLengthText", &ZeroLengthValidator<TValLongTraits, ProbeText>, 1},
    {"NoReadBeforeStart", &BeforeStartProbe<TValLongTraits>, 1},
    {"NoReadAfterEnd", &AfterEndProbe<TValLongTraits>, 1},
    // The two sweeps of the whole 32-bit range: half a minute each on a fast routine, cut into
    // chunks of about a quarter second.
    {"EveryValueAsDecimal", &ValLongValidator9, 128},
    {"EveryPatternAsDollarHex", &ValLongValidator10, 128},
};

constexpr TValChallengeDescription kDescription = {
    "ValLong", "0.7.2", "TZentakChallengeValLong", TValTextKind::ValLong, kBenchmarks, kValidators};

}  // namespace

TZentakChallengeValLong::TZentakChallengeValLong() : TValChallenge(kDescription) {}

TZentakChallengeValLong* ValLongChallenge()
{
    return SingleInstance(Instance, "ValLongChallenge", kDescription);
}

void InitializeZentakChallengeValLongUnit()
{
    ValLongChallenge();
}

void FinalizeZentakChallengeValLongUnit()
{
    // The registry owns the challenge and releases it after this; a later start-up must make
    // and register a new one instead of handing out the released object.
    Instance = nullptr;
    std::string().swap(ProbeText);
}
