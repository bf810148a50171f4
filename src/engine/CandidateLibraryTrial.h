// Candidate libraries are tried in a worker process before this process loads them: a library
// whose code crashes while it loads, or that the loader refuses, then costs only that process.
#pragma once

#include <string>
#include <vector>

#include "engine/EngineSettings.h"

// Loads the libraries, in order, in a worker process of its own, as a trial. Gives why it
// failed (the loader's refusal, or how the process ended), or an empty text.
std::string TryCandidateLibraries(const TEngineSettings& settings, const std::vector<std::string>& libraries);
// Tries the library (after those loaded already) in a process of its own, then loads it here:
// a refusal, also a crash while it loads in the trial, raises ECandidateLibraryError naming it.
void LoadCandidateLibraryAfterTrial(const TEngineSettings& settings, const std::string& fileName);
// The worker arguments that make workers load the libraries in the same order.
std::vector<std::string> LibraryArguments(const std::vector<std::string>& libraries);
