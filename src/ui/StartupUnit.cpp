#include "ui/StartupUnit.h"

#include "framework/ZentakChallengeUnit.h"
// Modules still being written are joined as they land.
#if __has_include("challenges/ZentakChallengeValExtUnit.h")
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#define ZENTAK_HAVE_CHALLENGES 1
#endif
#if __has_include("candidates/ValTUMUnit.h") && defined(ZENTAK_HAVE_CHALLENGES)
#include "candidates/ValMSQUnit.h"
#include "candidates/ValPVLUnit.h"
#include "candidates/ValTUMUnit.h"
#define ZENTAK_HAVE_CANDIDATES 1
#endif
#if __has_include("candidates/ValRTLUnit.h") && defined(ZENTAK_HAVE_CHALLENGES)
#include "candidates/ValRTLUnit.h"
#define ZENTAK_HAVE_RTL 1
#endif

void InitializeModules()
{
    InitializeFramework();
#ifdef ZENTAK_HAVE_CHALLENGES
    InitializeZentakChallengeValLongUnit();
    InitializeZentakChallengeValInt64Unit();
    InitializeZentakChallengeValExtUnit();
#endif
#ifdef ZENTAK_HAVE_CANDIDATES
    InitializeValPVLUnit();
#endif
#ifdef ZENTAK_HAVE_RTL
    InitializeValRTLUnit();
#endif
#ifdef ZENTAK_HAVE_CANDIDATES
    InitializeValMSQUnit();
    InitializeValTUMUnit();
#endif
}

void FinalizeModules()
{
#ifdef ZENTAK_HAVE_CHALLENGES
    FinalizeZentakChallengeValExtUnit();
    FinalizeZentakChallengeValInt64Unit();
    FinalizeZentakChallengeValLongUnit();
#endif
    ReleaseChallenges();
}
