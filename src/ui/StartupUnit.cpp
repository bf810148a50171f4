/*
 * Runs the modules' start-up and shutdown functions in a fixed order: the framework before the
 * challenges, and these before the candidates.
 */
#include "ui/StartupUnit.h"

#include "candidates/ValMSQUnit.h"
#include "candidates/ValPVLUnit.h"
#include "candidates/ValRTLUnit.h"
#include "candidates/ValTUMUnit.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeUnit.h"

void InitializeModules()
{
    InitializeFramework();
    InitializeZentakChallengeValLongUnit();
    InitializeZentakChallengeValInt64Unit();
    InitializeZentakChallengeValExtUnit();
    InitializeValPVLUnit();
    InitializeValRTLUnit();
    InitializeValMSQUnit();
    InitializeValTUMUnit();
}

void FinalizeModules()
{
    // The challenges go in reverse order of their start, and the registry is released after the
    // last of them.
    FinalizeZentakChallengeValExtUnit();
    FinalizeZentakChallengeValInt64Unit();
    FinalizeZentakChallengeValLongUnit();
    ReleaseChallenges();
}
