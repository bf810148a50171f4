#include "challenges/ZentakChallengeValExtUnit.h"

#include <string>

#include "platform/Exceptions.h"

namespace {

TZentakChallengeValExt* Instance = nullptr;
std::string ProbeText;

} // namespace

const TBenchmarkFunctionArray& TZentakChallengeValExt::GetBenchmarks()
{
    AssertionFailed("TZentakChallengeValExt.GetBenchmarks: not implemented");
}

std::string TZentakChallengeValExt::GetName() const
{
    return "ValExt";
}

const TValidatorFunctionArray& TZentakChallengeValExt::GetValidators()
{
    AssertionFailed("TZentakChallengeValExt.GetValidators: not implemented");
}

std::string TZentakChallengeValExt::GetVersion() const
{
    return "0.7.2";
}

std::string TZentakChallengeValExt::ClassName() const
{
    return "TZentakChallengeValExt";
}

TZentakChallengeValExt* ValExtChallenge()
{
    if (!Instance) {
        auto* challenge = dynamic_cast<TZentakChallengeValExt*>(RegisterChallenge(&CreateChallenge<TZentakChallengeValExt>));
        if (!challenge)
            AssertionFailed("ValExtChallenge: the registered challenge is not a TZentakChallengeValExt");
        Instance = challenge;
    }
    return Instance;
}

void InitializeZentakChallengeValExtUnit()
{
    ValExtChallenge();
}

void FinalizeZentakChallengeValExtUnit()
{
    std::string().swap(ProbeText);
}
