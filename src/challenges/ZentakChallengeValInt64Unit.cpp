#include "challenges/ZentakChallengeValInt64Unit.h"

#include <string>

#include "platform/Exceptions.h"

namespace {

TZentakChallengeValInt64* Instance = nullptr;
std::string ProbeText;

} // namespace

const TBenchmarkFunctionArray& TZentakChallengeValInt64::GetBenchmarks()
{
    AssertionFailed("TZentakChallengeValInt64.GetBenchmarks: not implemented");
}

std::string TZentakChallengeValInt64::GetName() const
{
    return "ValInt64";
}

const TValidatorFunctionArray& TZentakChallengeValInt64::GetValidators()
{
    AssertionFailed("TZentakChallengeValInt64.GetValidators: not implemented");
}

std::string TZentakChallengeValInt64::GetVersion() const
{
    return "0.7.2";
}

std::string TZentakChallengeValInt64::ClassName() const
{
    return "TZentakChallengeValInt64";
}

TZentakChallengeValInt64* ValInt64Challenge()
{
    if (!Instance) {
        auto* challenge = dynamic_cast<TZentakChallengeValInt64*>(RegisterChallenge(&CreateChallenge<TZentakChallengeValInt64>));
        if (!challenge)
            AssertionFailed("ValInt64Challenge: the registered challenge is not a TZentakChallengeValInt64");
        Instance = challenge;
    }
    return Instance;
}

void InitializeZentakChallengeValInt64Unit()
{
    ValInt64Challenge();
}

void FinalizeZentakChallengeValInt64Unit()
{
    std::string().swap(ProbeText);
}
