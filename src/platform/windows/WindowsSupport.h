// What the Windows forms of the platform parts share: the system's error texts and the
// conversion of the program's UTF-8 texts to the system's wide ones, and the watch of
// the allocator in modules loaded later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Raises EOSError for GetLastError(), in the text RaiseLastOSError gives on Linux.
[[noreturn]] void RaiseLastWindowsError(const char* call);
// The system's text of the error code, without its line end. Its inserts ("%1") stand for the
// subject, what the failed call was about (the file of a load or a process start); with an
// empty subject they are dropped.
std::string WindowsErrorText(unsigned long code, const std::string& subject);
// The message's inserts ("%1", "%2!s!") replaced by the subject; with an empty subject they go
// and so does the blank they leave beside a neighbour or a stop.
std::string FilledMessageInserts(const std::string& message, const std::string& subject);
// The program's texts are UTF-8 on Windows too: the arguments are taken from the wide command
// line, and every name passes to the system through its wide calls.
std::wstring Widened(const std::string& text);
std::string Narrowed(const std::wstring& text);
// A command line split into its words, the program's name first, by the C library's rules (the
// ones its main gets its arguments by; ChildProcess quotes by them); in UTF-8.
std::vector<std::string> CommandLineWords(const std::wstring& line);

// The commit charge of the process whose handle is given (ProcessDataBytes's figure); -1 when it
// cannot be read.
int64_t CommitCharge(void* process);

// Points every loaded module's imports of malloc, calloc and realloc at the wrappers that count
// refusals (ProcessMemory); for the modules a library brought with it once it is loaded.
void WatchAllocationsOfEveryModule();
