// The ValLong challenge: its class, its single instance and the module's start-up and shutdown.
#pragma once

#include "challenges/ValChallengeKit.h"

class TZentakChallengeValLong final : public TValChallenge {
public:
    TZentakChallengeValLong();
};

// The single instance; created and registered on the first call. Candidate modules register
// their routines through it.
TZentakChallengeValLong* ValLongChallenge();

// Start-up: creates and registers the challenge. Shutdown: forgets the instance (the registry,
// released after it, owns the object) and releases the zero-length probe's text.
void InitializeZentakChallengeValLongUnit();
void FinalizeZentakChallengeValLongUnit();
