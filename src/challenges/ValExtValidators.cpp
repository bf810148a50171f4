#include "challenges/ValExtValidators.h"

#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"

// NOT IMPLEMENTED YET: each table validator below raises until its table is written, so a
// validation run reports it as an uncaught assertion failure instead of passing.

bool ValExtValidator1(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValExtValidator2(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValExtValidator3(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValExtValidator4(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}
