// The table validators of the ValExt challenge. The memory-safety probes (validators
// 5 to 7) live with the challenge class.
#pragma once

#include "framework/ZentakChallengeUnit.h"

bool ValExtValidator1(TCodePointer address, TZentakChallengeCallback& callback);
bool ValExtValidator2(TCodePointer address, TZentakChallengeCallback& callback);
bool ValExtValidator3(TCodePointer address, TZentakChallengeCallback& callback);
bool ValExtValidator4(TCodePointer address, TZentakChallengeCallback& callback);
