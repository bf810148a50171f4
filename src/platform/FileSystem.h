// Questions about files and folders, and reading a whole file, in the system's own terms.
#pragma once

#include <cstddef>
#include <string>

enum class TPathKind { Missing, File, Folder, Other };

// What the path names, through symbolic links: a regular file, a folder, something else (a
// device, a FIFO), or nothing that can be reached; then reason gets the system's reason.
TPathKind PathKindOf(const std::string& path, std::string* reason = nullptr);

// True when the file can be opened for reading.
bool IsReadableFile(const std::string& path);

// Whether a new file can be made in the folder: permission bits do not tell (root passes them,
// read-only mounts do not), so a probe file is made and removed. False with the reason.
bool FolderTakesNewFile(const std::string& folder, std::string& reason);

// A whole file read: Failure holds the system's reason when it could not be opened or read.
// A regular file larger than the limit is not read at all; anything else (a pipe, a device)
// is read until one byte past the limit. TooLarge then tells.
struct TFileContents {
    std::string Text;
    std::string Failure;
    bool TooLarge = false;
};
TFileContents ReadFileUpTo(const std::string& fileName, std::size_t limit);
