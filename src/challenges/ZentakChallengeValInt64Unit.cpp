#include "challenges/ZentakChallengeValInt64Unit.h"

#include <string>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValInt64Validators.h"

namespace {

TZentakChallengeValInt64* Instance = nullptr;
// Holds the zero-length probe's text between runs.
std::string ProbeText;

constexpr TBenchmarkFunction kBenchmarks[] = {
    &ValBenchmark<TValInt64Function, &ValInt64BenchmarkTexts[0]>,
    &ValBenchmark<TValInt64Function, &ValInt64BenchmarkTexts[1]>,
};

// In list order: name, routine, how many chunks it may be cut into.
constexpr TValidatorEntry kValidators[] = {
    {"TextTableAndEveryThreeByteText", &ValInt64Validator1, 1},
    {"RangesAroundZeroAndThe32BitLimits", &ValInt64Validator2, 1},
    // The two stepped ranges take a second or more; the others well under one, apart from the
    // dense runs, which cannot be cut.
    {"DecimalStepsAcrossTheRange", &ValInt64Validator3, 8},
    {"HexStepsAcrossTheRange", &ValInt64Validator4, 16},
    {"CopiedConstants", &ValInt64Validator5, 1},
    {"DenseRunsAtTheLimits", &ValInt64Validator6, 1},
    {"ZeroLengthText", &ZeroLengthValidator<TValInt64Traits, ProbeText>, 1},
    {"NoReadBeforeStart", &BeforeStartProbe<TValInt64Traits>, 1},
    {"NoReadAfterEnd", &AfterEndProbe<TValInt64Traits>, 1},
};

constexpr TValChallengeDescription kDescription = {
    "ValInt64", "0.7.2", "TZentakChallengeValInt64", TValTextKind::ValInt64, kBenchmarks, kValidators};

}  // namespace

TZentakChallengeValInt64::TZentakChallengeValInt64() : TValChallenge(kDescription) {}

TZentakChallengeValInt64* ValInt64Challenge()
{
    return SingleInstance(Instance, "ValInt64Challenge", kDescription);
}

void InitializeZentakChallengeValInt64Unit()
{
    ValInt64Challenge();
}

void FinalizeZentakChallengeValInt64Unit()
{
    // The registry owns the challenge and releases it after this; a later start-up must make
    // and register a new one instead of handing out the released object.
    Instance = nullptr;
    std::string().swap(ProbeText);
}
