// The whole-file save: regular files replaced through a renamed temporary, everything else that
// exists written in place, and the EFileError messages.
#include "platform/AtomicFileSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Exceptions.h"
#include "support/TempFolder.h"

namespace {

std::string DrainPipe(int fd)
{
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(got));
    return content;
}

// Twenty numbered lines: more than one write's worth for the size-limit test, less than a pipe.
std::string Lines(int count = 20)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + " of the file\r\n";
    return text;
}

class AtomicFileSaveTest : public testing::Test {
protected:
    static void Save(const std::string& path, const std::string& text)
    {
        SaveFileAtomically(path, text.data(), text.size());
    }
    // The message of the EFileError the save raises, or "" when it succeeds.
    static std::string SaveError(const std::string& path, const std::string& text)
    {
        try {
            Save(path, text);
        } catch (const EFileError& e) {
            return e.Message();
        }
        return std::string();
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }
    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    // What the folder holds, sorted: a temporary file left behind shows up here.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(Folder.c_str());
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The node's own type (a link counts as a link), 0 when it is gone.
    static mode_t NodeType(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }
    static mode_t Permissions(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }
    static std::string LinkText(const std::string& path)
    {
        char text[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, static_cast<std::size_t>(length));
    }

    const TTempFolder Scratch{"AtomicFileSave"};
    const std::string& Folder = Scratch.Path();
};

// ---- Regular files: replaced as a whole ----

TEST_F(AtomicFileSaveTest, ReplacesALongerFileWithExactBytesAndKeepsItsMode)
{
    const std::string path = Folder + "/report.txt";
    WriteFile(path, std::string(5000, 'o'));
    chmod(path.c_str(), 0640);
    Save(path, "T\r\n\r\nName Align \r\n");
    EXPECT_EQ(ReadFile(path), "T\r\n\r\nName Align \r\n");
    EXPECT_EQ(Permissions(path), 0640u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"report.txt"});
}

TEST_F(AtomicFileSaveTest, NewFileGetsTheModeTheUmaskAllows)
{
    const mode_t saved = umask(027);
    const std::string path = Folder + "/new.txt";
    const std::string error = SaveError(path, "x");
    umask(saved);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadFile(path), "x");
    EXPECT_EQ(Permissions(path), 0640u);
}

TEST_F(AtomicFileSaveTest, NoBytesGiveAnEmptyFile)
{
    const std::string path = Folder + "/empty.csv";
    SaveFileAtomically(path, nullptr, 0);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);

    WriteFile(path, "old");
    Save(path, "");
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"empty.csv"});
}

TEST_F(AtomicFileSaveTest, ThroughASymbolicLinkReplacesItsTarget)
{
    const std::string target = Folder + "/real.txt";
    const std::string link = Folder + "/link.txt";
    WriteFile(target, "old");
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    Save(link, "new\r\n");
    EXPECT_EQ(ReadFile(target), "new\r\n");
    EXPECT_EQ(NodeType(link), S_IFLNK);
    EXPECT_EQ(LinkText(link), "real.txt");
    EXPECT_EQ(NodeType(target), S_IFREG);
    EXPECT_EQ(Permissions(target), 0600u);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A read-only file is replaced like any other (the folder's permission decides, as for
// deleting it) and the new one is read-only again.
TEST_F(AtomicFileSaveTest, ReadOnlyFileIsReplacedAndStaysReadOnly)
{
    const std::string path = Folder + "/report.txt";
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Save(path, "new\r\n");
    EXPECT_EQ(ReadFile(path), "new\r\n");
    EXPECT_EQ(NodeType(path), S_IFREG);
    EXPECT_EQ(Permissions(path), 0444u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"report.txt"});
}

// ---- Failures: EFileError naming the file, nothing damaged, nothing left behind ----

TEST_F(AtomicFileSaveTest, TargetThatCannotBeAFileFailsAndStaysAsItWas)
{
    ASSERT_EQ(mkdir((Folder + "/sub").c_str(), 0755), 0);
    WriteFile(Folder + "/sub/inside", "kept");
    WriteFile(Folder + "/plain", "kept");
    const struct {
        std::string Path;
        std::string Message;
    } cases[] = {
        // A folder of that name: the rename over it fails.
        {Folder + "/sub", "Cannot create file \"" + Folder + "/sub\". " + std::strerror(EISDIR)},
        // A regular file where the folder should be: the temporary cannot be made.
        {Folder + "/plain/report.txt",
         "Cannot create file \"" + Folder + "/plain/report.txt\". " + std::strerror(ENOTDIR)},
        {Folder + "/missing/report.txt",
         "Cannot create file \"" + Folder + "/missing/report.txt\". " + std::strerror(ENOENT)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveError(c.Path, Lines()), c.Message);
    EXPECT_EQ(ReadFile(Folder + "/sub/inside"), "kept");
    EXPECT_EQ(ReadFile(Folder + "/plain"), "kept");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"plain", "sub"}));
}

// A write that stops half way (the file size limit, which binds root too) must leave the old
// file whole and no temporary file behind.
TEST_F(AtomicFileSaveTest, FailedWriteKeepsTheOldFile)
{
    const std::string path = Folder + "/report.txt";
    const std::string old = "the previous report\r\n";
    WriteFile(path, old);
    const std::string text = Lines();
    ASSERT_GT(text.size(), 64u);

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string error = SaveError(path, text);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, "Cannot write file \"" + path + "\". " + std::strerror(EFBIG));
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"report.txt"});
    Save(path, text);
    EXPECT_EQ(ReadFile(path), text);
}

// ---- Nodes that are not regular files: written in place, never replaced ----

TEST_F(AtomicFileSaveTest, FifoReaderGetsAllBytesAndTheFifoStays)
{
    // More than a pipe holds, so the save has to wait for the reader.
    const std::string text = Lines(20000);
    ASSERT_GT(text.size(), 4u * 65536u);
    const std::string path = Folder + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // A second writer held open until the save is over, so the reader sees the end of the data
    // only then, and never hangs if the save misses the FIFO.
    const int holdOpen = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holdOpen, 0);
    const int readEnd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    std::string received;
    std::thread reader([&] { received = DrainPipe(readEnd); });

    const std::string error = SaveError(path, text);
    close(holdOpen);
    reader.join();
    close(readEnd);

    EXPECT_EQ(error, "");
    EXPECT_TRUE(received == text) << received.size() << " bytes arrived";
    EXPECT_EQ(NodeType(path), S_IFIFO);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"fifo"});
}

// What /dev/stdout is: a link to /proc/self/fd/1. Here the chain ends at the write end of a
// pipe, whose resolved name ("pipe:[...]") is no path at all.
TEST_F(AtomicFileSaveTest, LinkChainToProcSelfFdWritesIntoThePipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fdLink = "/proc/self/fd/" + std::to_string(fds[1]);
    const std::string stdoutLink = Folder + "/stdout";
    const std::string report = Folder + "/report";
    ASSERT_EQ(symlink(fdLink.c_str(), stdoutLink.c_str()), 0);
    ASSERT_EQ(symlink("stdout", report.c_str()), 0);
    const std::string text = Lines();
    ASSERT_LT(text.size(), 4096u);  // fits the pipe, no reader thread needed
    const std::string error = SaveError(report, text);
    close(fds[1]);
    const std::string received = DrainPipe(fds[0]);
    close(fds[0]);

    EXPECT_EQ(error, "");
    EXPECT_EQ(received, text);
    EXPECT_EQ(NodeType(report), S_IFLNK);
    EXPECT_EQ(LinkText(report), "stdout");
    EXPECT_EQ(NodeType(stdoutLink), S_IFLNK);
    EXPECT_EQ(LinkText(stdoutLink), fdLink);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"report", "stdout"}));
}

// /dev/stdout or /dev/stderr while that stream is redirected to a regular file: the bytes go
// through the descriptor, between what was printed before and after, and the file is not
// replaced (which would leave the descriptor on a deleted file).
TEST_F(AtomicFileSaveTest, StandardStreamRedirectedToAFileIsWrittenThroughItsDescriptor)
{
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(stream);
        const std::string path = Folder + "/output" + std::to_string(stream) + ".txt";
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        struct stat before;
        ASSERT_EQ(fstat(file, &before), 0);
        std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
        const int savedStream = dup(stream);
        ASSERT_GE(savedStream, 0);
        ASSERT_EQ(dup2(file, stream), stream);
        const std::string text = Lines();
        const bool beforeWritten = write(stream, "before\n", 7) == 7;
        const std::string error = SaveError("/proc/self/fd/" + std::to_string(stream), text);
        const bool afterWritten = write(stream, "after\n", 6) == 6;
        dup2(savedStream, stream);
        close(savedStream);
        close(file);

        EXPECT_EQ(error, "");
        EXPECT_TRUE(beforeWritten && afterWritten);
        EXPECT_EQ(ReadFile(path), "before\n" + text + "after\n");
        struct stat after;
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"output1.txt", "output2.txt"}));
}

// A socket cannot be opened: the failure names the file and the socket is left as it was.
TEST_F(AtomicFileSaveTest, SocketFailsToOpenAndStays)
{
    const std::string path = Folder + "/sock";
    const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(SaveError(path, Lines()), "Cannot create file \"" + path + "\". " + std::strerror(ENXIO));
    close(sock);
    EXPECT_EQ(NodeType(path), S_IFSOCK);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"sock"});
}

// Character devices made in the temporary folder with the numbers of /dev/null and /dev/full.
TEST_F(AtomicFileSaveTest, WritesIntoADeviceAndKeepsIt)
{
    const struct {
        const char* Name;
        unsigned Major;
        unsigned Minor;
        int WriteError;  // 0: the save succeeds
    } cases[] = {{"null", 1, 3, 0}, {"full", 1, 7, ENOSPC}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Folder + "/" + c.Name;
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(c.Major, c.Minor)) != 0) {
            if (errno == EPERM)
                GTEST_SKIP() << "making a device node needs root";
            FAIL() << "mknod: " << std::strerror(errno);
        }
        const int probe = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0 && errno == EACCES)
            GTEST_SKIP() << "the temporary folder does not allow devices";
        ASSERT_GE(probe, 0) << std::strerror(errno);
        close(probe);

        EXPECT_EQ(SaveError(path, Lines()),
                  c.WriteError == 0 ? std::string()
                                    : "Cannot write file \"" + path + "\". " + std::strerror(c.WriteError));
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(info.st_rdev, makedev(c.Major, c.Minor));
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"full", "null"}));
}

}  // namespace
