// The ValExt challenge: its class, its single instance and the module's start-up and shutdown.
#pragma once

#include "framework/ZentakChallengeUnit.h"

class TZentakChallengeValExt : public TZentakChallenge {
public:
    const TBenchmarkFunctionArray& GetBenchmarks() override;
    std::string GetName() const override;
    const TValidatorFunctionArray& GetValidators() override;
    std::string GetVersion() const override;
    std::string ClassName() const override;
};

// The single instance; created and registered on the first call. Candidate modules register
// their routines through it.
TZentakChallengeValExt* ValExtChallenge();

// Start-up: creates and registers the challenge. Shutdown: forgets the instance (the registry,
// released after it, owns the object) and releases the zero-length probe's text.
void InitializeZentakChallengeValExtUnit();
void FinalizeZentakChallengeValExtUnit();
