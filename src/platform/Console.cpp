/*
 * Wraps the standard descriptors and the write loop that the pipes and file saving also use.
 */
#include "platform/Console.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console()
{
    // A terminal takes the bytes as they come.
}

int GetStdOutputHandle()
{
    // F_GETFD changes nothing and fails on a closed descriptor.
    return fcntl(STDOUT_FILENO, F_GETFD) == -1 ? -1 : STDOUT_FILENO;
}

void KeepRunningWhenReadersGo()
{
    // With the signal ignored, write fails with EPIPE and WriteAll returns false.
    std::signal(SIGPIPE, SIG_IGN);
}

int GetStdErrorTerminalHandle()
{
    return isatty(STDERR_FILENO) ? STDERR_FILENO : -1;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    if (fd < 0)
        return false;
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // If 4 of 10 bytes were taken, the next round writes the remaining 6.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
