#include "platform/FileSystem.h"

#include <cstdint>
#include <windows.h>

#include "platform/windows/WindowsSupport.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

TPathKind PathKindOf(const std::string& path, std::string* reason)
{
    // Opened without access rights, which folders (with backup semantics) and devices such as
    // NUL or CON allow too; what it is then comes from the handle.
    HANDLE file =
        CreateFileW(Widened(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (reason)
            *reason = WindowsErrorText(GetLastError(), path);
        return TPathKind::Missing;
    }
    TPathKind kind = TPathKind::Other;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information))
        kind = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? TPathKind::Folder : TPathKind::File;
    CloseHandle(file);
    return kind;
}

bool IsReadableFile(const std::string& path)
{
    HANDLE file = CreateFileW(Widened(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool FolderTakesNewFile(const std::string& folder, std::string& reason)
{
    const std::string probe = folder + "/.DizEZ-probe." + std::to_string(GetCurrentProcessId());
    // Deleted by the system when closed, also if this process ends first.
    HANDLE file = CreateFileW(Widened(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = WindowsErrorText(GetLastError(), folder);
        return false;
    }
    CloseHandle(file);
    return true;
}

TFileContents ReadFileUpTo(const std::string& fileName, std::size_t limit)
{
    TFileContents contents;
    HANDLE file = CreateFileW(Widened(fileName).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        contents.Failure = WindowsErrorText(GetLastError(), fileName);
        return contents;
    }
    LARGE_INTEGER size;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
        static_cast<uint64_t>(size.QuadPart) > limit) {
        contents.TooLarge = true;
    } else {
        // Pipes and devices tell no size: reading stops one byte past the limit.
        char buffer[65536];
        while (contents.Text.size() <= limit) {
            DWORD got = 0;
            if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                // The writer of a pipe closing its end is the pipe's end, not an error.
                if (GetLastError() != ERROR_BROKEN_PIPE)
                    contents.Failure = WindowsErrorText(GetLastError(), fileName);
                break;
            }
            if (got == 0)
                break;
            contents.Text.append(buffer, got);
        }
        contents.TooLarge = contents.Text.size() > limit;
    }
    CloseHandle(file);
    return contents;
}
