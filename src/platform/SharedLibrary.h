// Shared libraries loaded at run time: candidate libraries and the window module.
#pragma once

#include <string>

// Loads the library in the file, its symbols kept to itself; a bare name means the file in
// the current folder, never one the system searches for. Null with the system's reason. A fault
// in the library's own initialisation cannot be unwound out of the system's loader, which holds
// its lock then: it ends the process through std::terminate.
void* LoadSharedLibrary(const std::string& fileName, std::string& failure) noexcept;

// The address the library exports under the name; null when it exports none.
void* SharedLibrarySymbol(void* library, const char* name);
