// The ValExt challenge: its class, its single instance and the module's start-up and shutdown.
#pragma once

#include "challenges/ValChallengeKit.h"

class TZentakChallengeValExt final : public TValChallenge {
public:
    TZentakChallengeValExt();
};

// The single instance; created and registered on the first call. Candidate modules register
// their routines through it.
TZentakChallengeValExt* ValExtChallenge();

// Start-up: creates and registers the challenge. Shutdown: forgets the instance (the registry,
// released after it, owns the object) and releases the zero-length probe's text.
void InitializeZentakChallengeValExtUnit();
void FinalizeZentakChallengeValExtUnit();
