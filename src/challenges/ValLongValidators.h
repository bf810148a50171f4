// The table validators of the ValLong challenge. The memory-safety probes (validators
// 6 to 8) live with the challenge class.
#pragma once

#include "framework/ZentakChallengeUnit.h"

bool ValLongValidator1(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator2(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator3(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator4(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator5(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator9(TCodePointer address, TZentakChallengeCallback& callback);
bool ValLongValidator10(TCodePointer address, TZentakChallengeCallback& callback);
