#include "platform/SharedLibrary.h"

#include <windows.h>

#include "platform/windows/WindowsSupport.h"

void* LoadSharedLibrary(const std::string& fileName, std::string& failure) noexcept
{
    // The full path: a bare name would be searched for in the program's folder, the system's
    // folders and the PATH; the user means the file named. The library's own dependencies are
    // still searched for beside it first.
    const std::wstring name = Widened(fileName);
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring path(size, L'\0');
    const DWORD length = size ? GetFullPathNameW(name.c_str(), size, path.data(), nullptr) : 0;
    if (length == 0 || length >= size) {
        failure = WindowsErrorText(GetLastError(), fileName);
        return nullptr;
    }
    path.resize(length);
    // No message box of the system for a library that is damaged or needs a missing one.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD code = GetLastError();
    SetErrorMode(previous);
    if (library == nullptr)
        failure = WindowsErrorText(code, fileName);
    else
        WatchAllocationsOfEveryModule();
    return reinterpret_cast<void*>(library);
}

void* SharedLibrarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
