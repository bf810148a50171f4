// Console output on file descriptor 1.
#pragma once

#include <cstddef>
#include <string>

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
