#include "challenges/ValLongValidators.h"

#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"

// NOT IMPLEMENTED YET: each table validator below raises until its table is written, so a
// validation run reports it as an uncaught assertion failure instead of passing.

bool ValLongValidator1(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValLongValidator2(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValLongValidator3(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValLongValidator4(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValLongValidator5(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValLongValidator9(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValLongValidator10(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}
