#include "challenges/ZentakChallengeValExtUnit.h"

#include <string>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValExtValidators.h"

namespace {

TZentakChallengeValExt* Instance = nullptr;
// Holds the zero-length probe's text between runs.
std::string ProbeText;

constexpr TBenchmarkFunction kBenchmarks[] = {
    &ValBenchmark<TValExtFunction, &ValExtBenchmarkTexts[0]>,
    &ValBenchmark<TValExtFunction, &ValExtBenchmarkTexts[1]>,
    &ValBenchmark<TValExtFunction, &ValExtBenchmarkTexts[2]>,
};

// In list order: name, routine, how many chunks it may be cut into.
constexpr TValidatorEntry kValidators[] = {
    {"TextTable", &ValExtValidator1, 1},
    {"IntegerRangesAsDecimal", &ValExtValidator2, 1},
    {"GrowingValuesInGeneralFormat", &ValExtValidator3, 1},
    {"CopiedConstants", &ValExtValidator4, 1},
    {"ZeroLengthText", &ZeroLengthValidator<TValExtTraits, ProbeText>, 1},
    {"NoReadBeforeStart", &BeforeStartProbe<TValExtTraits>, 1},
    {"NoReadAfterEnd", &AfterEndProbe<TValExtTraits>, 1},
};

constexpr TValChallengeDescription kDescription = {
    "ValExt", "0.7.2", "TZentakChallengeValExt", TValTextKind::ValExt, kBenchmarks, kValidators};

}  // namespace

TZentakChallengeValExt::TZentakChallengeValExt() : TValChallenge(kDescription) {}

TZentakChallengeValExt* ValExtChallenge()
{
    return SingleInstance(Instance, "ValExtChallenge", kDescription);
}

void InitializeZentakChallengeValExtUnit()
{
    ValExtChallenge();
}

void FinalizeZentakChallengeValExtUnit()
{
    // The registry owns the challenge and releases it after this; a later start-up must make
    // and register a new one instead of handing out the released object.
    Instance = nullptr;
    std::string().swap(ProbeText);
}
