// Console output on file descriptor 1, and the program's arguments as it starts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The program's arguments, its own name first, in UTF-8, the program's encoding on every system.
// Windows gives main those of the ANSI code page, which cannot hold most names: they are read
// again from the wide command line there.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// A console that standard output or error writes to shows the program's UTF-8 while it runs (on
// Windows its output code page, put back when the program ends); files and pipes get the bytes
// as they are.
void UseUtf8Console();

// File descriptor of standard output, or -1 when the process has none.
int GetStdOutputHandle();
// File descriptor of standard error when it is a terminal (where progress is shown), else -1.
int GetStdErrorTerminalHandle();

// A reader that goes away (DizEZ -r | head) makes a write fail instead of ending the process.
void KeepRunningWhenReadersGo();

// Writes all bytes to the descriptor, completing short writes; returns false on failure.
bool WriteAll(int fd, const char* data, std::size_t size);
inline bool WriteAll(int fd, const std::string& text)
{
    return WriteAll(fd, text.data(), text.size());
}
