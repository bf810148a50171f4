// The ValInt64 challenge: its class, its single instance and the module's start-up and shutdown.
#pragma once

#include "challenges/ValChallengeKit.h"

class TZentakChallengeValInt64 final : public TValChallenge {
public:
    TZentakChallengeValInt64();
};

// The single instance; created and registered on the first call. Candidate modules register
// their routines through it.
TZentakChallengeValInt64* ValInt64Challenge();

// Start-up: creates and registers the challenge. Shutdown: forgets the instance (the registry,
// released after it, owns the object) and releases the zero-length probe's text.
void InitializeZentakChallengeValInt64Unit();
void FinalizeZentakChallengeValInt64Unit();
