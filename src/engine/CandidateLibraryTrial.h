// Candidate libraries are tried in a worker process before this process loads them: a library
// whose code crashes while it loads, or that the loader refuses, then costs only that process.
#pragma once

#include <string>

#include "engine/EngineSettings.h"

// Starts a worker of the settings (its libraries, in order, and its memory limit) as a trial.
// Gives why it failed (the loader's refusal, or how the process ended), or an empty text.
std::string TryCandidateLibraries(const TEngineSettings& settings);
// Tries the library after the settings' libraries in a worker of its own, then loads it here: a
// refusal, also a crash while it loads in the trial, raises ECandidateLibraryError naming it.
void LoadCandidateLibraryAfterTrial(const TEngineSettings& settings, const std::string& fileName);
