// The explicit start-up and shutdown sequence of the program's modules.
#pragma once

#include <functional>

// Framework values, the three challenges (ValLong, ValInt64, ValExt), then the candidate
// modules in the order ValPVLUnit, ValRTLUnit, ValMSQUnit, ValTUMUnit.
void InitializeModules();
// The same sequence backwards: the challenge modules, the challenge registry with every
// challenge and registered routine, then the framework values. The candidate modules keep no
// state of their own. Afterwards InitializeModules builds everything anew.
void FinalizeModules();

// Runs the program's body and gives its exit code. Whatever leaves it, of any type, ends as one
// line on standard error, "DizEZ: <kind>: <message>", and exit code 1, never as an abort.
int RunGuardedEntry(const std::function<int()>& body);
