#include "platform/AtomicFileSave.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/Exceptions.h"

namespace {

[[noreturn]] void RaiseFileError(const char* what, const std::string& fileName, int code)
{
    throw EFileError(std::string(what) + " \"" + fileName + "\". " + std::strerror(code));
}

}  // namespace

std::string ResolveSaveTarget(const std::string& fileName)
{
    struct stat info;
    if (lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(fileName.c_str(), nullptr)) {
            std::string target(resolved);
            free(resolved);
            return target;
        }
    }
    return fileName;
}

namespace {

// Creates a new, empty file next to the target; the kernel applies the umask as it would for
// the target itself.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryName)
{
    static std::atomic<unsigned> sequence{0};
    const std::string::size_type slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Shortened so that a target name near the length limit still leaves room for the suffix.
    const std::string base = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
    for (int attempt = 0;; ++attempt) {
        temporaryName =
            folder + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(sequence.fetch_add(1)) + ".tmp";
        const int fd = open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt >= 100)
            return fd;
    }
}

// Writes into an existing node that is not a regular file: a device, FIFO or terminal cannot
// be replaced by a renamed file without destroying it, and the bytes are meant for whoever is
// behind it. There is no O_CREAT (the node exists) and no O_TRUNC, so that a name that was
// swapped for a regular file since the stat is not cut short; that case returns false
// untouched and the caller replaces it as a regular file. No fsync: FIFOs and character
// devices refuse it and there is nothing on disk to make durable.
bool WriteInPlace(const std::string& fileName, const char* data, std::size_t size)
{
    const int fd = open(fileName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        RaiseFileError("Cannot create file", fileName, errno);
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    if (size > 0 && !WriteAll(fd, data, size)) {
        const int code = errno;
        close(fd);
        RaiseFileError("Cannot write file", fileName, code);
    }
    if (close(fd) != 0)
        RaiseFileError("Cannot write file", fileName, errno);
    return true;
}

// Replaces a regular file (or creates a new one) as a whole: the text goes to a temporary
// file in the same folder that is then renamed over the target, so a failed save leaves the
// previous file intact.
void ReplaceRegularFile(const std::string& fileName, const char* data, std::size_t size)
{
    const std::string target = ResolveSaveTarget(fileName);
    std::string temporaryName;
    const int fd = CreateTemporaryBeside(target, temporaryName);
    if (fd < 0)
        RaiseFileError("Cannot create file", fileName, errno);

    const auto abandon = [&](const char* what, int code) {
        close(fd);
        unlink(temporaryName.c_str());
        RaiseFileError(what, fileName, code);
    };
    // A replaced file keeps its permissions and, where allowed, its owner. A read-only file is
    // replaced too (the folder decides, as for deleting it) and stays read-only.
    struct stat old;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; anyone else keeps the file as their own.
        }
        if (fchmod(fd, old.st_mode & 07777) != 0)
            abandon("Cannot create file", errno);
    }
    if (size > 0 && !WriteAll(fd, data, size))
        abandon("Cannot write file", errno);
    // The bytes must be on disk before the name points at them, or a crash could leave an
    // empty file where the old report was.
    if (fsync(fd) != 0)
        abandon("Cannot write file", errno);
    if (close(fd) != 0) {
        const int code = errno;
        unlink(temporaryName.c_str());
        RaiseFileError("Cannot write file", fileName, code);
    }
    if (rename(temporaryName.c_str(), target.c_str()) != 0) {
        const int code = errno;
        unlink(temporaryName.c_str());
        RaiseFileError("Cannot create file", fileName, code);
    }
}

}  // namespace

void SaveFileAtomically(const std::string& fileName, const char* data, std::size_t size)
{
    // stat follows links, so a link to a device or to /proc/self/fd/N counts as what it reaches.
    struct stat info;
    const bool exists = stat(fileName.c_str(), &info) == 0;
    // The file that standard output or error already writes to (/dev/stdout with output
    // redirected to a file): written through that descriptor, at its offset. Replacing it would
    // leave the descriptor on a deleted file and cut off what the program prints afterwards.
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat output;
        if (exists && fstat(fd, &output) == 0 && output.st_dev == info.st_dev && output.st_ino == info.st_ino) {
            if (size > 0 && !WriteAll(fd, data, size))
                RaiseFileError("Cannot write file", fileName, errno);
            return;
        }
    }
    if (exists && !S_ISREG(info.st_mode) && WriteInPlace(fileName, data, size))
        return;
    ReplaceRegularFile(fileName, data, size);
}
