// A console for a test to write to and read back, as a shell shares its console with the
// programs it starts: a child test program holds it open (a console of its own, hidden), and the
// test attaches to it. Processes started without flags by the test share it.
#pragma once

#include <windows.h>

#include <string>

#include "windows/ChildRoutines.h"
#include "windows/WindowsTempFolder.h"

// Starts this test program as a child running the routine; its standard output and error are
// the handle (inherited) when one is given. Null handles when it cannot start.
inline PROCESS_INFORMATION StartTestChild(const char* routine, HANDLE output, DWORD flags)
{
    PROCESS_INFORMATION started{};
    wchar_t own[MAX_PATH];
    if (GetModuleFileNameW(nullptr, own, MAX_PATH) == 0)
        return started;
    std::wstring commandLine = L"\"" + std::wstring(own) + L"\" " +
        TWindowsTempFolder::Utf8Path(kChildSwitch).wstring() + L" " + TWindowsTempFolder::Utf8Path(routine).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = output ? STARTF_USESTDHANDLES : 0;
    startup.hStdOutput = output;
    startup.hStdError = output;
    CreateProcessW(own, commandLine.data(), nullptr, nullptr, output != nullptr, flags, nullptr, nullptr, &startup,
                   &started);
    return started;
}

class TSharedConsole {
public:
    TSharedConsole()
    {
        FHolder = StartTestChild(kChildHang, nullptr, CREATE_NO_WINDOW);
        if (FHolder.hProcess == nullptr)
            return;
        // The holder's console exists once its process has started.
        for (int attempt = 0; attempt < 200 && !FAttached; ++attempt) {
            FreeConsole();
            FAttached = AttachConsole(FHolder.dwProcessId);
            if (!FAttached)
                Sleep(10);
        }
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (FAttached)
            FOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
    }
    ~TSharedConsole()
    {
        if (FOutput != INVALID_HANDLE_VALUE)
            CloseHandle(FOutput);
        FreeConsole();
        if (FHolder.hProcess == nullptr)
            return;
        TerminateProcess(FHolder.hProcess, 0);
        WaitForSingleObject(FHolder.hProcess, INFINITE);
        CloseHandle(FHolder.hThread);
        CloseHandle(FHolder.hProcess);
    }
    TSharedConsole(const TSharedConsole&) = delete;
    TSharedConsole& operator=(const TSharedConsole&) = delete;

    bool Usable() const { return FOutput != INVALID_HANDLE_VALUE; }
    // The console's screen buffer, inheritable.
    HANDLE Output() const { return FOutput; }
    // What the console shows in its first rows, each without its trailing blanks.
    std::wstring Shown(short rows = 4) const
    {
        std::wstring shown;
        for (short row = 0; row < rows; ++row) {
            wchar_t line[256] = {};
            DWORD got = 0;
            ReadConsoleOutputCharacterW(FOutput, line, 255, COORD{0, row}, &got);
            std::wstring text(line, got);
            text.erase(text.find_last_not_of(L' ') + 1);
            shown += text + L"\n";
        }
        return shown;
    }

private:
    PROCESS_INFORMATION FHolder{};
    bool FAttached = false;
    HANDLE FOutput = INVALID_HANDLE_VALUE;
};
