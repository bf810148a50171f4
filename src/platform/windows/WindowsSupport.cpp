/*
 * Turns Windows error codes into texts and exceptions, and converts strings between the active
 * code page and UTF-16. Each conversion calls the system twice, first to measure and then to fill.
 */
#include "platform/windows/WindowsSupport.h"

#include <windows.h>

#include "platform/Exceptions.h"

std::string WindowsErrorText(unsigned long code)
{
    // With ALLOCATE_BUFFER the system stores the address of its own buffer here, which LocalFree
    // must release.
    char* buffer = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer ? std::string(buffer, length) : "Unknown error " + std::to_string(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

void RaiseLastWindowsError(const char* call)
{
    // Read before anything else, as building the message may change the thread's last error.
    const DWORD code = GetLastError();
    throw EOSError(std::string(call) + " failed. System Error.  Code: " + std::to_string(code) + ".\r\n" +
                       WindowsErrorText(code),
                   static_cast<int>(code));
}

std::wstring Widened(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The length is passed explicitly, so no terminator is counted; the system rejects a length of
    // 0, hence the early return for empty text.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrowed(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // Characters that the code page lacks are replaced, so widening the result may not restore the
    // text.
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}
