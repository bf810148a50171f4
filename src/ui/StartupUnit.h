// The explicit start-up and shutdown sequence of the program's modules.
#pragma once

// Framework values, the three challenges (ValLong, ValInt64, ValExt), then the candidate
// modules in the order ValPVLUnit, ValRTLUnit, ValMSQUnit, ValTUMUnit.
void InitializeModules();
// The same sequence backwards; releases the challenge registry last.
void FinalizeModules();
