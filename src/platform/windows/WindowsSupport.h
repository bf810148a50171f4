// What the Windows forms of the platform parts share: the system's error texts and the
// conversion of the program's 8-bit texts to the system's wide ones, and the watch of
// the allocator in modules loaded later.
#pragma once

#include <string>

// Raises EOSError for GetLastError(), in the text RaiseLastOSError gives on Linux.
[[noreturn]] void RaiseLastWindowsError(const char* call);
// The system's text of the error code, without its line end.
std::string WindowsErrorText(unsigned long code);
// The program's texts are in the active code page, as main's arguments are.
std::wstring Widened(const std::string& text);
std::string Narrowed(const std::wstring& text);

// Points every loaded module's imports of malloc, calloc and realloc at the wrappers that count
// refusals (ProcessMemory); for the modules a library brought with it once it is loaded.
void WatchAllocationsOfEveryModule();
