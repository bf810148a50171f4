#include "challenges/ZentakChallengeValInt64Unit.h"

#include <string>

#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValInt64Validators.h"
#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"

namespace {

TZentakChallengeValInt64* Instance = nullptr;
// Holds the zero-length probe's text between runs.
std::string ProbeText;

bool ZeroLengthValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return ZeroLengthProbe<TValInt64Traits>(address, callback, ProbeText);
}

bool BeforeStartValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return BeforeStartProbe<TValInt64Traits>(address, callback);
}

bool AfterEndValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return AfterEndProbe<TValInt64Traits>(address, callback);
}

}  // namespace

const TBenchmarkFunctionArray& TZentakChallengeValInt64::GetBenchmarks()
{
    if (Benchmarks.empty()) {
        AddBenchmark(&ValBenchmark<TValInt64Function, &ValInt64BenchmarkTexts[0]>);
        AddBenchmark(&ValBenchmark<TValInt64Function, &ValInt64BenchmarkTexts[1]>);
    }
    return Benchmarks;
}

std::string TZentakChallengeValInt64::GetName() const
{
    return "ValInt64";
}

// Validators 7 to 9 are the memory-safety probes; the others are the table validators of
// ValInt64Validators.cpp.
const TValidatorFunctionArray& TZentakChallengeValInt64::GetValidators()
{
    if (Validators.empty()) {
        AddValidator(&ValInt64Validator1);
        AddValidator(&ValInt64Validator2);
        AddValidator(&ValInt64Validator3);
        AddValidator(&ValInt64Validator4);
        AddValidator(&ValInt64Validator5);
        AddValidator(&ValInt64Validator6);
        AddValidator(&ZeroLengthValidator);
        AddValidator(&BeforeStartValidator);
        AddValidator(&AfterEndValidator);
    }
    return Validators;
}

std::string TZentakChallengeValInt64::GetVersion() const
{
    return "0.7.2";
}

std::string TZentakChallengeValInt64::ClassName() const
{
    return "TZentakChallengeValInt64";
}

int32_t TZentakChallengeValInt64::ValidatorChunkCount(int32_t index) const
{
    // Validators 3 and 4, the stepped decimal and hexadecimal ranges, take a second or more;
    // the others well under one, apart from validator 6, which cannot be cut.
    return index == 2 ? 8 : index == 3 ? 16 : 1;
}

TZentakChallengeValInt64* ValInt64Challenge()
{
    if (!Instance) {
        auto* challenge =
            dynamic_cast<TZentakChallengeValInt64*>(RegisterChallenge(&CreateChallenge<TZentakChallengeValInt64>));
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
    // The registry owns the challenge and releases it after this; a later start-up must make
    // and register a new one instead of handing out the released object.
    Instance = nullptr;
    std::string().swap(ProbeText);
}
