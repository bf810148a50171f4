// Scripted benchmark scores of four functions whose ranking is worked out by hand: a reference,
// two close ones that no test tells apart, and one whose every other run fails.
#pragma once

#include <cstdint>
#include <map>

#include "framework/ZentakChallengeUnit.h"

namespace RankedFunctions {

inline constexpr uintptr_t kReference = 0x1000;
inline constexpr uintptr_t kQuick = 0x2004;
inline constexpr uintptr_t kTwin = 0x3008;
inline constexpr uintptr_t kFlaky = 0x400C;

// Runs so far per function; a test clears it before its runs.
inline std::map<uintptr_t, int> RunsSoFar;

// Each routine's score grows by one per run; Flaky fails its first, third, ... run.
inline double ScriptedBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    const auto key = reinterpret_cast<uintptr_t>(address);
    const int run = RunsSoFar[key]++;
    switch (key) {
    case kReference:
        return 100.0 + run;
    case kQuick:
        return 50.0 + run;
    case kTwin:
        return 50.5 + run;
    default:
        return run % 2 == 0 ? -1.0 : 60.0 + run;
    }
}

}  // namespace RankedFunctions
