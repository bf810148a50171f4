// Candidate libraries: shared libraries that export the table of include/zentak/candidate.h.
// A library is checked whole before anything of it is registered; its candidates then follow
// the routines already registered in their challenges, in table order.
#pragma once

#include <string>
#include <vector>

// Loads the library and registers its candidates. A library with any fault (missing, not a
// shared library, an entry point missing, another ABI number, a null table or negative count,
// an unknown challenge, an empty or already registered name, a null address, a text that is
// not valid) is refused whole: ECandidateLibraryError "Candidate library "<file>" refused:
// <reason>", and nothing of it is registered. Loading runs the library's code.
void LoadCandidateLibrary(const std::string& fileName);
// The libraries loaded so far, as they were named, in order: workers load the same.
const std::vector<std::string>& LoadedCandidateLibraries();
// Forgets the list at shutdown; the libraries stay mapped, their routines may still be named.
void ForgetCandidateLibraries();
