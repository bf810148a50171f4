#include "challenges/ZentakChallengeValLongUnit.h"

#include <string>

#include "platform/Exceptions.h"

namespace {

TZentakChallengeValLong* Instance = nullptr;
std::string ProbeText;

} // namespace

const TBenchmarkFunctionArray& TZentakChallengeValLong::GetBenchmarks()
{
    AssertionFailed("TZentakChallengeValLong.GetBenchmarks: not implemented");
}

std::string TZentakChallengeValLong::GetName() const
{
    return "ValLong";
}

const TValidatorFunctionArray& TZentakChallengeValLong::GetValidators()
{
    AssertionFailed("TZentakChallengeValLong.GetValidators: not implemented");
}

std::string TZentakChallengeValLong::GetVersion() const
{
    return "0.7.2";
}

std::string TZentakChallengeValLong::ClassName() const
{
    return "TZentakChallengeValLong";
}

TZentakChallengeValLong* ValLongChallenge()
{
    if (!Instance) {
        auto* challenge = dynamic_cast<TZentakChallengeValLong*>(RegisterChallenge(&CreateChallenge<TZentakChallengeValLong>));
        if (!challenge)
            AssertionFailed("ValLongChallenge: the registered challenge is not a TZentakChallengeValLong");
        Instance = challenge;
    }
    return Instance;
}

void InitializeZentakChallengeValLongUnit()
{
    ValLongChallenge();
}

void FinalizeZentakChallengeValLongUnit()
{
    std::string().swap(ProbeText);
}
