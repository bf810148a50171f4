#include "challenges/ValInt64Validators.h"

#include "challenges/ValValidationKit.h"
#include "platform/Exceptions.h"

// NOT IMPLEMENTED YET: each table validator below raises until its table is written, so a
// validation run reports it as an uncaught assertion failure instead of passing.

bool ValInt64Validator1(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValInt64Validator2(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValInt64Validator3(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValInt64Validator4(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValInt64Validator5(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}

bool ValInt64Validator6(TCodePointer, TZentakChallengeCallback&)
{
    AssertionFailed("not implemented");
}
