#include "reports/ReportWriterUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/Exceptions.h"

namespace {

// ---- Layout: one script of writer calls, the exact bytes of each writer ----

struct TLayoutCase {
    const char* Name;
    std::function<void(TReportWriter&)> Script;
    std::string Plain;
    std::string Csv;  // "," and quoting
    std::string Tab;  // TAB, no quoting
};

std::vector<TLayoutCase> LayoutCases()
{
    return {
        {"HeaderRowOverDataRow",
         [](TReportWriter& w) {
             w.BeginTable("");
             w.AddRow({"Name", "Align"}, true);
             w.AddRow({"IA32", "passed"}, false);
             w.EndTable();
         },
         "Name Align  \r\n---- -----  \r\nIA32 passed \r\n\r\n",
         "\"Name\",\"Align\"\r\n\"IA32\",\"passed\"\r\n\r\n\r\n",
         "Name\tAlign\r\nIA32\tpassed\r\n\r\n\r\n"},
        {"UnderlineIsHeaderLongPaddedToColumn",
         [](TReportWriter& w) {
             w.BeginTable("Results");
             w.BeginRow(true);
             w.AddCell("Spread");
             w.EndRow();
             w.AddRow({"12.345678"}, false);
             w.EndTable();
         },
         "Results\r\n\r\nSpread    \r\n------    \r\n12.345678 \r\n\r\n",
         "\"Results\"\r\n\r\n\"Spread\"\r\n\"12.345678\"\r\n\r\n\r\n",
         "Results\r\n\r\nSpread\r\n12.345678\r\n\r\n\r\n"},
        {"TwoHeaderRowsEachUnderlined",
         [](TReportWriter& w) {
             w.BeginTable("");
             w.AddRow({"A", "Bee"}, true);
             w.AddRow({"Ccc"}, true);
             w.AddRow({"d", "e"}, false);
             w.EndTable();
         },
         "A   Bee \r\n-   --- \r\nCcc \r\n--- \r\nd   e   \r\n\r\n",
         "\"A\",\"Bee\"\r\n\"Ccc\"\r\n\"d\",\"e\"\r\n\r\n\r\n",
         "A\tBee\r\nCcc\r\nd\te\r\n\r\n\r\n"},
        {"ShortRowEndsEarlier",
         [](TReportWriter& w) {
             w.BeginTable("");
             w.AddRow({"ab", "c", "xyz"}, false);
             w.AddRow({"d"}, false);
             w.AddRow({}, false);
             w.AddRow({"e", "ff"}, false);
             w.EndTable();
         },
         "ab c  xyz \r\nd  \r\n\r\ne  ff \r\n\r\n",
         "\"ab\",\"c\",\"xyz\"\r\n\"d\"\r\n\r\n\"e\",\"ff\"\r\n\r\n\r\n",
         "ab\tc\txyz\r\nd\r\n\r\ne\tff\r\n\r\n\r\n"},
        {"QuotesSeparatorsLineEndsAndEmptyCells",
         [](TReportWriter& w) {
             w.BeginTable("");
             w.AddRow({"a \"b\" c", "", "x,y", "l1\r\nl2"}, false);
             w.EndTable();
         },
         "a \"b\" c  x,y l1\r\nl2 \r\n\r\n",
         "\"a \"\"b\"\" c\",\"\",\"x,y\",\"l1\r\nl2\"\r\n\r\n\r\n",
         "a \"b\" c\t\tx,y\tl1\r\nl2\r\n\r\n\r\n"},
        {"TableWithoutCells",
         [](TReportWriter& w) {
             w.BeginTable("Empty");
             w.EndTable();
         },
         "Empty\r\n\r\n\r\n\r\n", "\"Empty\"\r\n\r\n\r\n\r\n", "Empty\r\n\r\n\r\n\r\n"},
        {"EmptyTitlesWriteNothing",
         [](TReportWriter& w) {
             w.BeginSection("");
             w.BeginTable("");
             w.EndTable();
             w.EndSection();
         },
         "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n"},
        {"SectionWithFreeLines",
         [](TReportWriter& w) {
             w.BeginSection("System \"x\"");
             w.WriteLine("CPU: a, b");
             w.WriteLine("");
             w.EndSection();
         },
         "System \"x\"\r\n\r\nCPU: a, b\r\n\r\n\r\n\r\n",
         "\"System \"\"x\"\"\"\r\n\r\n\"CPU: a, b\"\r\n\"\"\r\n\r\n\r\n",
         "System \"x\"\r\n\r\nCPU: a, b\r\n\r\n\r\n\r\n"},
        {"SecondTableStartsAfresh",
         [](TReportWriter& w) {
             w.BeginTable("One");
             w.AddRow({"long cell", "2"}, true);
             w.EndTable();
             w.BeginTable("Two");
             w.AddRow({"x"}, false);
             w.EndTable();
         },
         "One\r\n\r\nlong cell 2 \r\n--------- - \r\n\r\nTwo\r\n\r\nx \r\n\r\n",
         "\"One\"\r\n\r\n\"long cell\",\"2\"\r\n\r\n\r\n\"Two\"\r\n\r\n\"x\"\r\n\r\n\r\n",
         "One\r\n\r\nlong cell\t2\r\n\r\n\r\nTwo\r\n\r\nx\r\n\r\n\r\n"},
    };
}

class ReportWriterLayout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(ReportWriterLayout, WritesExactBytes)
{
    const TLayoutCase& c = GetParam();
    TReportWriterTextPlain plain;
    TReportWriterTextSeparated csv(",", true);
    TReportWriterTextSeparated tab("\t", false);
    c.Script(plain);
    c.Script(csv);
    c.Script(tab);
    EXPECT_EQ(plain.GetText(), c.Plain);
    EXPECT_EQ(csv.GetText(), c.Csv);
    EXPECT_EQ(tab.GetText(), c.Tab);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportWriterLayout, testing::ValuesIn(LayoutCases()),
                         [](const testing::TestParamInfo<TLayoutCase>& info) { return info.param.Name; });

TEST(ReportWriterSeparated, MultiCharacterSeparatorOnlyBetweenCells)
{
    TReportWriterTextSeparated w("; ", true);
    w.BeginTable("");
    w.AddRow({"a", "b", "c"}, false);
    w.AddRow({"d"}, false);
    w.EndTable();
    EXPECT_EQ(w.GetText(), "\"a\"; \"b\"; \"c\"\r\n\"d\"\r\n\r\n\r\n");
}

TEST(ReportWriterSeparated, QuoteText)
{
    const TReportWriterTextSeparated quoting(",", true);
    const TReportWriterTextSeparated plain(",", false);
    EXPECT_EQ(quoting.QuoteText(""), "\"\"");
    EXPECT_EQ(quoting.QuoteText("\""), "\"\"\"\"");
    EXPECT_EQ(quoting.QuoteText("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(plain.QuoteText("say \"hi\""), "say \"hi\"");
}

// ---- AddRow closes its row even when a cell fails ----

template <class TBase>
class TFailingCellWriter : public TBase {
public:
    using TBase::TBase;
    void AddCell(const std::string& text) override
    {
        if (text == "boom")
            throw EConvertError("bad cell");
        TBase::AddCell(text);
    }
};

TEST(ReportWriterAddRow, FailingCellStillEndsRowAndReachesCaller)
{
    TFailingCellWriter<TReportWriterTextSeparated> csv(",", true);
    csv.BeginTable("");
    EXPECT_THROW(csv.AddRow({"a", "boom", "c"}, false), EConvertError);
    // The row was closed: the next row starts on a new line without a separator.
    csv.AddRow({"d"}, false);
    csv.EndTable();
    EXPECT_EQ(csv.GetText(), "\"a\"\r\n\"d\"\r\n\r\n\r\n");

    TFailingCellWriter<TReportWriterTextPlain> plain;
    plain.BeginTable("");
    EXPECT_THROW(plain.AddRow({"Head", "boom"}, true), EConvertError);
    plain.AddRow({"x"}, false);
    plain.EndTable();
    EXPECT_EQ(plain.GetText(), "Head \r\n---- \r\nx    \r\n\r\n");
}

TEST(ReportWriterPlain, CellOutsideTableIsAnAssertion)
{
    TReportWriterTextPlain w;
    EXPECT_THROW(w.AddCell("x"), EAssertionFailed);
    w.BeginTable("");
    w.EndTable();
    EXPECT_THROW(w.AddRow({"x"}, false), EAssertionFailed);
}

// ---- Buffer growth ----

TEST(ReportWriterBuffer, GrowsByOneAndAHalfRoundedUp)
{
    TReportWriterTextPlain w;
    EXPECT_EQ(w.GetText(), "");
    w.Append("");
    EXPECT_EQ(w.GetCapacity(), 0);
    w.Append("0123456789");
    EXPECT_EQ(w.GetTextLength(), 10);
    EXPECT_EQ(w.GetCapacity(), 15);
    w.Append("abcde");
    EXPECT_EQ(w.GetTextLength(), 15);
    EXPECT_EQ(w.GetCapacity(), 15);
    w.Append("!");
    EXPECT_EQ(w.GetCapacity(), 24);

    TReportWriterTextPlain small;
    small.Append("abc");
    EXPECT_EQ(small.GetCapacity(), 5);
    small.AppendLine("");
    EXPECT_EQ(small.GetTextLength(), 5);
    EXPECT_EQ(small.GetText(), "abc\r\n");
}

TEST(ReportWriterBuffer, GetTextTrimsAndWriterStaysUsable)
{
    TReportWriterTextPlain w;
    w.Append("0123456789");
    EXPECT_EQ(w.GetText(), "0123456789");
    EXPECT_EQ(w.GetCapacity(), 10);
    w.AppendLine("x");
    EXPECT_EQ(w.GetText(), "0123456789x\r\n");
    EXPECT_EQ(w.GetCapacity(), 13);
}

// ---- Saving ----

std::string DrainPipe(int fd)
{
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(got));
    return content;
}

class ReportWriterSave : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ReportWriterSaveXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + Folder + "'").c_str());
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
    static std::string LinkText(const std::string& path)
    {
        char text[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), text, sizeof text);
        return length < 0 ? std::string() : std::string(text, static_cast<std::size_t>(length));
    }
    static void Fill(TReportWriterText& w)
    {
        for (int i = 0; i < 20; ++i)
            w.AppendLine("line " + std::to_string(i) + " of the report");
    }

    std::string Folder;
};

TEST_F(ReportWriterSave, ReplacesLongerFileWithExactBytes)
{
    const std::string path = Folder + "/report.txt";
    WriteFile(path, std::string(5000, 'o'));
    chmod(path.c_str(), 0640);
    TReportWriterTextPlain w;
    w.BeginTable("T");
    w.AddRow({"Name", "Align"}, true);
    w.EndTable();
    w.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "T\r\n\r\nName Align \r\n---- ----- \r\n\r\n");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"report.txt"});
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Saving leaves the buffer as it was.
    EXPECT_EQ(w.GetText(), "T\r\n\r\nName Align \r\n---- ----- \r\n\r\n");
}

TEST_F(ReportWriterSave, EmptyWriterCreatesEmptyFile)
{
    const std::string path = Folder + "/empty.csv";
    TReportWriterTextSeparated w(",", true);
    w.SaveToFile(path);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);

    WriteFile(path, "old");
    w.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(ReportWriterSave, ThroughSymbolicLinkReplacesItsTarget)
{
    const std::string target = Folder + "/real.txt";
    const std::string link = Folder + "/link.txt";
    WriteFile(target, "old");
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    TReportWriterTextPlain w;
    w.WriteLine("new");
    w.SaveToFile(link);
    EXPECT_EQ(ReadFile(target), "new\r\n");
    EXPECT_EQ(NodeType(link), S_IFLNK);
    EXPECT_EQ(LinkText(link), "real.txt");
    struct stat info;
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A read-only report is replaced like any other (the folder's permission decides, as for
// deleting it) and the new one is read-only again.
TEST_F(ReportWriterSave, ReadOnlyFileIsReplacedAndStaysReadOnly)
{
    const std::string path = Folder + "/report.txt";
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    TReportWriterTextPlain w;
    w.WriteLine("new");
    w.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "new\r\n");
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"report.txt"});
}

TEST_F(ReportWriterSave, TargetIsAFolder)
{
    const std::string path = Folder + "/sub";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    WriteFile(path + "/inside", "kept");
    TReportWriterTextPlain w;
    Fill(w);
    try {
        w.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadFile(path + "/inside"), "kept");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"sub"});
}

TEST_F(ReportWriterSave, ParentIsARegularFile)
{
    WriteFile(Folder + "/plain", "kept");
    const std::string path = Folder + "/plain/report.txt";
    TReportWriterTextPlain w;
    Fill(w);
    try {
        w.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("Cannot create file"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadFile(Folder + "/plain"), "kept");
}

// A write that stops half way (the file size limit, which binds root too) must leave the old
// report whole and no temporary file behind.
TEST_F(ReportWriterSave, FailedWriteKeepsOldFile)
{
    const std::string path = Folder + "/report.txt";
    const std::string old = "the previous report\r\n";
    WriteFile(path, old);
    TReportWriterTextPlain w;
    Fill(w);
    ASSERT_GT(w.GetTextLength(), 64);

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool thrown = false;
    std::string message;
    try {
        w.SaveToFile(path);
    } catch (const EFileError& e) {
        thrown = true;
        message = e.Message();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(thrown);
    EXPECT_NE(message.find("Cannot write file \"" + path + "\""), std::string::npos) << message;
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"report.txt"});
    // The buffer is untouched and a later save succeeds.
    w.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), w.GetText());
}

// ---- Saving onto nodes that are not regular files: written in place, never replaced ----

TEST_F(ReportWriterSave, FifoReaderGetsAllBytesAndFifoStays)
{
    // More than a pipe holds, so the save has to wait for the reader.
    TReportWriterTextPlain w;
    for (int i = 0; i < 10000; ++i)
        w.AppendLine("line " + std::to_string(i) + " of a report larger than a pipe buffer");
    ASSERT_GT(w.GetTextLength(), 4 * 65536);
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

    std::string error;
    try {
        w.SaveToFile(path);
    } catch (const EFileError& e) {
        error = e.Message();
    }
    close(holdOpen);
    reader.join();
    close(readEnd);

    EXPECT_EQ(error, "");
    EXPECT_TRUE(received == w.GetText()) << received.size() << " bytes arrived";
    EXPECT_EQ(NodeType(path), S_IFIFO);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"fifo"});
}

// What /dev/stdout is: a link to /proc/self/fd/1. Here the chain ends at the write end of a
// pipe, whose resolved name ("pipe:[...]") is no path at all.
TEST_F(ReportWriterSave, LinkChainToProcSelfFdWritesIntoThePipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string fdLink = "/proc/self/fd/" + std::to_string(fds[1]);
    const std::string stdoutLink = Folder + "/stdout";
    const std::string report = Folder + "/report";
    ASSERT_EQ(symlink(fdLink.c_str(), stdoutLink.c_str()), 0);
    ASSERT_EQ(symlink("stdout", report.c_str()), 0);
    TReportWriterTextPlain w;
    Fill(w);
    ASSERT_LT(w.GetTextLength(), 4096);  // fits the pipe, no reader thread needed
    std::string error;
    try {
        w.SaveToFile(report);
    } catch (const EFileError& e) {
        error = e.Message();
    }
    close(fds[1]);
    const std::string received = DrainPipe(fds[0]);
    close(fds[0]);

    EXPECT_EQ(error, "");
    EXPECT_EQ(received, w.GetText());
    EXPECT_EQ(NodeType(report), S_IFLNK);
    EXPECT_EQ(LinkText(report), "stdout");
    EXPECT_EQ(NodeType(stdoutLink), S_IFLNK);
    EXPECT_EQ(LinkText(stdoutLink), fdLink);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"report", "stdout"}));
}

// A socket cannot be opened: the failure names the file and the socket is left as it was.
// /dev/stdout while standard output is redirected to a regular file: the report goes through
// the descriptor, between what was printed before and after, and the file is not replaced.
TEST_F(ReportWriterSave, StandardOutputRedirectedToAFileIsWrittenThroughItsDescriptor)
{
    const std::string path = Folder + "/output.txt";
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    struct stat before;
    ASSERT_EQ(fstat(file, &before), 0);
    std::fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    ASSERT_GE(savedOutput, 0);
    ASSERT_EQ(dup2(file, STDOUT_FILENO), STDOUT_FILENO);
    TReportWriterTextPlain w;
    Fill(w);
    std::string error;
    ASSERT_EQ(write(STDOUT_FILENO, "before\n", 7), 7);
    try {
        w.SaveToFile("/proc/self/fd/1");
    } catch (const EFileError& e) {
        error = e.Message();
    }
    const bool afterWritten = write(STDOUT_FILENO, "after\n", 6) == 6;
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    close(file);

    EXPECT_EQ(error, "");
    EXPECT_TRUE(afterWritten);
    EXPECT_EQ(ReadFile(path), "before\n" + w.GetText() + "after\n");
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"output.txt"});
}

TEST_F(ReportWriterSave, SocketFailsToOpenAndStays)
{
    const std::string path = Folder + "/sock";
    const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    TReportWriterTextPlain w;
    Fill(w);
    try {
        w.SaveToFile(path);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + path + "\". " + std::strerror(ENXIO));
    }
    close(sock);
    EXPECT_EQ(NodeType(path), S_IFSOCK);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"sock"});
}

// Character devices made in the temporary folder with the numbers of /dev/null and /dev/full.
struct TDeviceCase {
    const char* Name;
    unsigned Major;
    unsigned Minor;
    int WriteError;  // 0: the save succeeds
};

void PrintTo(const TDeviceCase& c, std::ostream* out)
{
    *out << c.Name << " (" << c.Major << "," << c.Minor << ")";
}

class ReportWriterSaveDevice : public ReportWriterSave, public testing::WithParamInterface<TDeviceCase> {};

TEST_P(ReportWriterSaveDevice, WritesIntoDeviceAndKeepsIt)
{
    const TDeviceCase& c = GetParam();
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

    TReportWriterTextPlain w;
    Fill(w);
    std::string error;
    try {
        w.SaveToFile(path);
    } catch (const EFileError& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, c.WriteError == 0 ? std::string()
                                       : "Cannot write file \"" + path + "\". " + std::strerror(c.WriteError));
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, makedev(c.Major, c.Minor));
    EXPECT_EQ(FolderNames(), std::vector<std::string>{c.Name});
}

INSTANTIATE_TEST_SUITE_P(Devices, ReportWriterSaveDevice,
                         testing::Values(TDeviceCase{"null", 1, 3, 0}, TDeviceCase{"full", 1, 7, ENOSPC}),
                         [](const testing::TestParamInfo<TDeviceCase>& info) { return info.param.Name; });

// ---- Streams ----

TEST(ReportWriterStream, WritesContentOnlyNotSpareCapacity)
{
    TReportWriterTextPlain w;
    w.Append("0123456789");  // capacity 15, 10 in use
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    w.SaveToStream(fds[1]);
    close(fds[1]);
    EXPECT_EQ(DrainPipe(fds[0]), "0123456789");
    close(fds[0]);
}

TEST(ReportWriterStream, EmptyWriterWritesNothing)
{
    TReportWriterTextPlain w;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    w.SaveToStream(fds[1]);
    close(fds[1]);
    EXPECT_EQ(DrainPipe(fds[0]), "");
    close(fds[0]);
}

TEST(ReportWriterStream, NoHandleIsAStreamError)
{
    TReportWriterTextPlain w;
    w.WriteLine("x");
    EXPECT_THROW(w.SaveToStream(-1), EStreamError);
    EXPECT_EQ(w.GetText(), "x\r\n");
}

} // namespace
