#include "platform/Console.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/windows/WindowsSupport.h"

namespace {

// The program writes its own line ends (CR LF): the run-time library must not add another CR.
bool Binary(int fd)
{
    return _setmode(fd, _O_BINARY) != -1;
}

bool IsConsole(DWORD which)
{
    DWORD mode;
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The console's output code page before the program changed it; 0 while unchanged.
UINT OutputCodePageBefore = 0;

void RestoreOutputCodePage()
{
    if (OutputCodePageBefore != 0)
        SetConsoleOutputCP(OutputCodePageBefore);
}

// Ctrl+C and the console's closing end the program without its exit handlers; the shell that
// shares the console gets its code page back all the same.
BOOL WINAPI RestoreOnConsoleEnd(DWORD)
{
    RestoreOutputCodePage();
    return FALSE;
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**)
{
    // Split here rather than by CommandLineToArgvW, whose library brings a dozen more with it:
    // a good part of a process's start under Wine, and every worker is a process.
    return CommandLineWords(GetCommandLineW());
}

void UseUtf8Console()
{
    if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE))
        return;
    const UINT before = GetConsoleOutputCP();
    if (before == 0 || before == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    OutputCodePageBefore = before;
    std::atexit(RestoreOutputCodePage);
    SetConsoleCtrlHandler(RestoreOnConsoleEnd, TRUE);
}

int GetStdOutputHandle()
{
    return _get_osfhandle(1) != -1 && Binary(1) ? 1 : -1;
}

void KeepRunningWhenReadersGo()
{
    // Windows has no signal for it: a write to a pipe whose reader is gone just fails.
}

int GetStdErrorTerminalHandle()
{
    // A console, not a file or a pipe that happens to be a character device (NUL is one too).
    DWORD mode;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(2));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return -1;
    return Binary(2) ? 2 : -1;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    if (fd < 0)
        return false;
    while (size > 0) {
        // _write takes an unsigned count; large texts go in parts.
        const unsigned part = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int written = _write(fd, data, part);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
