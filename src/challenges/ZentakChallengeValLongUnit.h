// The ValLong challenge: its class, its single instance and the module's start-up and shutdown.
#pragma once

#include "framework/ZentakChallengeUnit.h"

class TZentakChallengeValLong : public TZentakChallenge {
public:
    const TBenchmarkFunctionArray& GetBenchmarks() override;
    std::string GetName() const override;
    const TValidatorFunctionArray& GetValidators() override;
    std::string GetVersion() const override;
    std::string ClassName() const override;
    int32_t ValidatorChunkCount(int32_t index) const override;
};

// The single instance; created and registered on the first call. Candidate modules register
// their routines through it.
TZentakChallengeValLong* ValLongChallenge();

// Start-up: creates and registers the challenge. Shutdown: forgets the instance (the registry,
// released after it, owns the object) and releases the zero-length probe's text.
void InitializeZentakChallengeValLongUnit();
void FinalizeZentakChallengeValLongUnit();
