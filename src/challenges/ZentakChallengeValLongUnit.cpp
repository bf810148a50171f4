#include "challenges/ZentakChallengeValLongUnit.h"

#include <string>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValLongValidators.h"
#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"

namespace {

TZentakChallengeValLong* Instance = nullptr;
// Holds the zero-length probe's text between runs.
std::string ProbeText;

bool ZeroLengthValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return ZeroLengthProbe<TValLongTraits>(address, callback, ProbeText);
}

bool BeforeStartValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return BeforeStartProbe<TValLongTraits>(address, callback);
}

bool AfterEndValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return AfterEndProbe<TValLongTraits>(address, callback);
}

}  // namespace

const TBenchmarkFunctionArray& TZentakChallengeValLong::GetBenchmarks()
{
    if (Benchmarks.empty()) {
        AddBenchmark(&ValBenchmark<TValLongFunction, &ValLongBenchmarkTexts[0]>);
        AddBenchmark(&ValBenchmark<TValLongFunction, &ValLongBenchmarkTexts[1]>);
    }
    return Benchmarks;
}

std::string TZentakChallengeValLong::GetName() const
{
    return "ValLong";
}

// Validators 6 to 8 are the memory-safety probes; the others are the table validators of
// ValLongValidators.cpp.
const TValidatorFunctionArray& TZentakChallengeValLong::GetValidators()
{
    if (Validators.empty()) {
        AddValidator(&ValLongValidator1);
        AddValidator(&ValLongValidator2);
        AddValidator(&ValLongValidator3);
        AddValidator(&ValLongValidator4);
        AddValidator(&ValLongValidator5);
        AddValidator(&ZeroLengthValidator);
        AddValidator(&BeforeStartValidator);
        AddValidator(&AfterEndValidator);
        AddValidator(&ValLongValidator9);
        AddValidator(&ValLongValidator10);
    }
    return Validators;
}

std::string TZentakChallengeValLong::GetVersion() const
{
    return "0.7.2";
}

std::string TZentakChallengeValLong::ClassName() const
{
    return "TZentakChallengeValLong";
}

int32_t TZentakChallengeValLong::ValidatorChunkCount(int32_t index) const
{
    // Validators 9 and 10 sweep the 32-bit range: half a minute each on a fast routine, in
    // chunks of about a quarter second.
    return index == 8 || index == 9 ? 128 : 1;
}

TZentakChallengeValLong* ValLongChallenge()
{
    if (!Instance) {
        auto* challenge =
            dynamic_cast<TZentakChallengeValLong*>(RegisterChallenge(&CreateChallenge<TZentakChallengeValLong>));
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
    // The registry owns the challenge and releases it after this; a later start-up must make
    // and register a new one instead of handing out the released object.
    Instance = nullptr;
    std::string().swap(ProbeText);
}
