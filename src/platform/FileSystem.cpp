/*
 * Answers questions about paths by direct system calls and reads a file whole within a size limit.
 * A failed call does not throw: the outcome goes into the return value, with strerror's text where
 * there is a place for it. No state is kept between calls.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TPathKind PathKindOf(const std::string& path, std::string* reason)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (reason)
            *reason = std::strerror(errno);
        return TPathKind::Missing;
    }
    if (S_ISREG(info.st_mode))
        return TPathKind::File;
    if (S_ISDIR(info.st_mode))
        return TPathKind::Folder;
    return TPathKind::Other;
}

bool IsReadableFile(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

bool FolderTakesNewFile(const std::string& folder, std::string& reason)
{
    const std::string probe = folder + "/.DizEZ-probe." + std::to_string(getpid());
    // O_EXCL makes open fail rather than take over an existing entry, so the unlink below removes
    // only a file made here.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

TFileContents ReadFileUpTo(const std::string& fileName, std::size_t limit)
{
    TFileContents contents;
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        contents.Failure = std::strerror(errno);
        return contents;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) {
        contents.TooLarge = true;
    } else {
        // Pipes and devices tell no size: reading stops one byte past the limit.
        char buffer[65536];
        // With a limit of 10, ten bytes keep the loop going to find the end of the file; an
        // eleventh ends it and sets TooLarge below.
        while (contents.Text.size() <= limit) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // What was read before the error stays in Text, so Failure has to be looked at
                // first.
                contents.Failure = std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            contents.Text.append(buffer, static_cast<size_t>(n));
        }
        contents.TooLarge = contents.Text.size() > limit;
    }
    close(fd);
    return contents;
}
