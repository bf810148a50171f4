// The table validators of the ValInt64 challenge. The memory-safety probes (validators
// 7 to 9) live with the challenge class.
#pragma once

#include "framework/ZentakChallengeUnit.h"

bool ValInt64Validator1(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator2(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator3(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator4(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator5(TCodePointer address, TZentakChallengeCallback& callback);
bool ValInt64Validator6(TCodePointer address, TZentakChallengeCallback& callback);
