#include "platform/AtomicFileSave.h"

#include <atomic>
#include <windows.h>

#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/windows/WindowsSupport.h"

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, DWORD code)
{
    throw EFileError(std::string(what) + " \"" + fileName + "\". " + WindowsErrorText(code, fileName));
}

// The same file as the handle's: same volume, same file index.
bool SameFile(HANDLE handle, const std::string& fileName)
{
    BY_HANDLE_FILE_INFORMATION open;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &open))
        return false;
    HANDLE named = CreateFileW(Widened(fileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION other;
    const bool same = GetFileInformationByHandle(named, &other) &&
        other.dwVolumeSerialNumber == open.dwVolumeSerialNumber && other.nFileIndexHigh == open.nFileIndexHigh &&
        other.nFileIndexLow == open.nFileIndexLow;
    CloseHandle(named);
    return same;
}

bool WriteHandle(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        if (!WriteFile(file, data, part, &written, nullptr))
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A device (NUL, CON, a serial port) or a pipe cannot be replaced by a renamed file: the
// bytes are meant for whoever is behind it.
void WriteInPlace(const std::string& fileName, const char* data, std::size_t size)
{
    HANDLE file = CreateFileW(Widened(fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        RaiseFileError("Cannot create file", fileName, GetLastError());
    if (!WriteHandle(file, data, size)) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        RaiseFileError("Cannot write file", fileName, code);
    }
    CloseHandle(file);
}

// Creates a new, empty file next to the target.
HANDLE CreateTemporaryBeside(const std::string& target, std::string& temporaryName)
{
    static std::atomic<unsigned> sequence{0};
    const std::string::size_type slash = target.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Shortened so that a target name near the length limit still leaves room for the suffix.
    const std::string base = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
    for (int attempt = 0;; ++attempt) {
        temporaryName = folder + "." + base + "." + std::to_string(GetCurrentProcessId()) + "." +
            std::to_string(sequence.fetch_add(1)) + ".tmp";
        HANDLE file = CreateFileW(Widened(temporaryName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS || attempt >= 100)
            return file;
    }
}

// The text goes to a temporary file in the same folder that then takes the target's place, so
// a failed save leaves the previous file intact. The replaced file keeps its attributes and
// security; a read-only file is replaced too and stays read-only.
void ReplaceRegularFile(const std::string& fileName, const char* data, std::size_t size)
{
    const std::string target = ResolveSaveTarget(fileName);
    std::string temporaryName;
    HANDLE file = CreateTemporaryBeside(target, temporaryName);
    if (file == INVALID_HANDLE_VALUE)
        RaiseFileError("Cannot create file", fileName, GetLastError());
    const std::wstring temporary = Widened(temporaryName);
    const auto abandon = [&](const char* what, DWORD code) {
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        RaiseFileError(what, fileName, code);
    };
    if (!WriteHandle(file, data, size))
        abandon("Cannot write file", GetLastError());
    // The bytes must be on disk before the name points at them.
    if (!FlushFileBuffers(file))
        abandon("Cannot write file", GetLastError());
    CloseHandle(file);

    const std::wstring wideTarget = Widened(target);
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    bool placed;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        placed = MoveFileExW(temporary.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A folder is never replaced by a file.
        placed = false;
        SetLastError(ERROR_ACCESS_DENIED);
    } else {
        // A read-only file cannot be replaced as it is; it gets its attributes back after, also
        // where ReplaceFileW does not keep them (Wine).
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(wideTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
        placed = ReplaceFileW(wideTarget.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr);
        const DWORD code = GetLastError();
        SetFileAttributesW(wideTarget.c_str(), attributes);
        SetLastError(code);
    }
    if (!placed) {
        const DWORD code = GetLastError();
        DeleteFileW(temporary.c_str());
        RaiseFileError("Cannot create file", fileName, code);
    }
}

}  // namespace

std::string ResolveSaveTarget(const std::string& fileName)
{
    const DWORD attributes = GetFileAttributesW(Widened(fileName).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return fileName;
    HANDLE file = CreateFileW(Widened(fileName).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fileName;
    wchar_t path[32768];
    const DWORD length = GetFinalPathNameByHandleW(file, path, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (length == 0 || length >= 32768)
        return fileName;
    std::wstring target(path, length);
    // "\\?\C:\folder\file" is "C:\folder\file".
    if (target.rfind(L"\\\\?\\", 0) == 0 && target.rfind(L"\\\\?\\UNC\\", 0) != 0)
        target.erase(0, 4);
    return Narrowed(target);
}

void SaveFileAtomically(const std::string& fileName, const char* data, std::size_t size)
{
    // The file that standard output or error already writes to: written through it, at its
    // position. Replacing it would cut off what the program prints afterwards.
    const struct {
        DWORD Which;
        int Descriptor;
    } outputs[] = {{STD_OUTPUT_HANDLE, 1}, {STD_ERROR_HANDLE, 2}};
    for (const auto& output : outputs) {
        if (SameFile(GetStdHandle(output.Which), fileName)) {
            if (size > 0 && !WriteAll(output.Descriptor, data, size))
                RaiseFileError("Cannot write file", fileName, GetLastError());
            return;
        }
    }
    if (PathKindOf(fileName) == TPathKind::Other) {
        WriteInPlace(fileName, data, size);
        return;
    }
    ReplaceRegularFile(fileName, data, size);
}
