#include "challenges/ZentakChallengeValExtUnit.h"

#include <string>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValExtValidators.h"
#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"

namespace {

TZentakChallengeValExt* Instance = nullptr;
// Holds the zero-length probe's text between runs.
std::string ProbeText;

bool ZeroLengthValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return ZeroLengthProbe<TValExtTraits>(address, callback, ProbeText);
}

bool BeforeStartValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return BeforeStartProbe<TValExtTraits>(address, callback);
}

bool AfterEndValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return AfterEndProbe<TValExtTraits>(address, callback);
}

}  // namespace

const TBenchmarkFunctionArray& TZentakChallengeValExt::GetBenchmarks()
{
    if (Benchmarks.empty()) {
        AddBenchmark(&ValBenchmark<TValExtFunction, &ValExtBenchmarkTexts[0]>);
        AddBenchmark(&ValBenchmark<TValExtFunction, &ValExtBenchmarkTexts[1]>);
        AddBenchmark(&ValBenchmark<TValExtFunction, &ValExtBenchmarkTexts[2]>);
    }
    return Benchmarks;
}

std::string TZentakChallengeValExt::GetName() const
{
    return "ValExt";
}

// Validators 5 to 7 are the memory-safety probes; the others are the table validators of
// ValExtValidators.cpp.
const TValidatorFunctionArray& TZentakChallengeValExt::GetValidators()
{
    if (Validators.empty()) {
        AddValidator(&ValExtValidator1);
        AddValidator(&ValExtValidator2);
        AddValidator(&ValExtValidator3);
        AddValidator(&ValExtValidator4);
        AddValidator(&ZeroLengthValidator);
        AddValidator(&BeforeStartValidator);
        AddValidator(&AfterEndValidator);
    }
    return Validators;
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
        auto* challenge =
            dynamic_cast<TZentakChallengeValExt*>(RegisterChallenge(&CreateChallenge<TZentakChallengeValExt>));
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
    // The registry owns the challenge and releases it after this; a later start-up must make
    // and register a new one instead of handing out the released object.
    Instance = nullptr;
    std::string().swap(ProbeText);
}
