// The Windows forms of the platform parts, each against what the system itself reports.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <string>
#include <vector>

#include "platform/AtomicFileSave.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/FileSystem.h"
#include "platform/PageProtection.h"
#include "platform/PerformanceCounter.h"
#include "platform/Priority.h"
#include "platform/ProcessMemory.h"
#include "platform/Processors.h"
#include "platform/SharedLibrary.h"
#include "windows/SharedConsole.h"
#include "windows/WindowsTempFolder.h"

namespace {

TEST(WindowsPlatformTest, CounterIsThePerformanceCounter)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    EXPECT_EQ(QueryPerformanceFrequencyValue(), frequency.QuadPart);
    const int64_t first = QueryPerformanceCounterTicks();
    Sleep(20);
    const int64_t second = QueryPerformanceCounterTicks();
    // At least the 20 ms slept (less a tick of the sleep's own rounding).
    EXPECT_GE(second - first, frequency.QuadPart / 100);
}

TEST(WindowsPlatformTest, PriorityIsRaisedAndRestored)
{
    const DWORD before = GetPriorityClass(GetCurrentProcess());
    const int threadBefore = GetThreadPriority(GetCurrentThread());
    RaiseProcessPriority();
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    RaiseProcessPriority();
    RestoreProcessPriority();
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), before);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), threadBefore);
}

TEST(WindowsPlatformTest, PageProtectionChangesThePage)
{
    void* page = VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    MEMORY_BASIC_INFORMATION information;
    ProtectPageNoAccess(page);
    ASSERT_NE(VirtualQuery(page, &information, sizeof information), 0u);
    EXPECT_EQ(information.Protect, static_cast<DWORD>(PAGE_NOACCESS));
    ProtectPageReadWrite(page);
    ASSERT_NE(VirtualQuery(page, &information, sizeof information), 0u);
    EXPECT_EQ(information.Protect, static_cast<DWORD>(PAGE_READWRITE));
    static_cast<char*>(page)[0] = 1;
    VirtualFree(page, 0, MEM_RELEASE);
    // Memory that is not there is refused with the system's reason.
    EXPECT_THROW(ProtectPageNoAccess(reinterpret_cast<void*>(kPageSize)), EOSError);
}

TEST(WindowsPlatformTest, WriteAllKeepsTheBytesAsTheyAre)
{
    const TWindowsTempFolder folder;
    const std::string name = folder.Path("out.txt");
    const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, 0600);
    ASSERT_GE(fd, 0);
    // Line ends are the program's own: no CR is added to LF, none taken from CR LF.
    const std::string text = std::string("one\r\ntwo\nthree") + std::string(100000, 'x');
    EXPECT_TRUE(WriteAll(fd, text));
    _close(fd);
    EXPECT_EQ(ReadFileUpTo(name, 1 << 20).Text, text);
    EXPECT_FALSE(WriteAll(-1, text));
}

TEST(WindowsPlatformTest, PathKinds)
{
    const TWindowsTempFolder folder;
    const std::string file = folder.Write("a.txt", "abc");
    EXPECT_EQ(PathKindOf(file), TPathKind::File);
    EXPECT_EQ(PathKindOf(folder.Path()), TPathKind::Folder);
    // Devices are written in place, never replaced.
    EXPECT_EQ(PathKindOf("NUL"), TPathKind::Other);
    std::string reason;
    EXPECT_EQ(PathKindOf(folder.Path("missing.txt"), &reason), TPathKind::Missing);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(IsReadableFile(file));
    EXPECT_FALSE(IsReadableFile(folder.Path("missing.txt")));
}

TEST(WindowsPlatformTest, FolderProbeLeavesNothingBehind)
{
    const TWindowsTempFolder folder;
    std::string reason;
    EXPECT_TRUE(FolderTakesNewFile(folder.Path(), reason)) << reason;
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_FALSE(FolderTakesNewFile(folder.Path("missing"), reason));
    EXPECT_FALSE(reason.empty());
}

TEST(WindowsPlatformTest, ReadFileUpToTheLimit)
{
    const TWindowsTempFolder folder;
    const struct {
        std::string Text;
        std::size_t Limit;
        bool TooLarge;
    } cases[] = {
        {"", 4, false},
        {"abcd", 4, false},
        {"abcde", 4, true},
        {std::string(200000, 'y'), 200000, false},
    };
    for (const auto& c : cases) {
        const TFileContents contents = ReadFileUpTo(folder.Write("f.txt", c.Text), c.Limit);
        EXPECT_TRUE(contents.Failure.empty()) << contents.Failure;
        EXPECT_EQ(contents.TooLarge, c.TooLarge) << c.Text.size();
        if (!c.TooLarge) {
            EXPECT_EQ(contents.Text, c.Text);
        }
    }
    EXPECT_FALSE(ReadFileUpTo(folder.Path("missing.txt"), 10).Failure.empty());
    // A device has no size: it is read to its end (NUL's is at once).
    const TFileContents device = ReadFileUpTo("NUL", 10);
    EXPECT_TRUE(device.Failure.empty()) << device.Failure;
    EXPECT_EQ(device.Text, "");
}

TEST(WindowsPlatformTest, SharedLibrariesAreTheFilesNamed)
{
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    std::string failure;
    void* library = LoadSharedLibrary(std::string(system) + "\\kernel32.dll", failure);
    ASSERT_NE(library, nullptr) << failure;
    EXPECT_EQ(SharedLibrarySymbol(library, "GetTickCount"),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount")));
    EXPECT_EQ(SharedLibrarySymbol(library, "NoSuchFunction"), nullptr);
    // A bare name is the file in the current folder, not the system's library of that name.
    const TWindowsTempFolder folder;
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder.Path().c_str());
    failure.clear();
    EXPECT_EQ(LoadSharedLibrary("kernel32.dll", failure), nullptr);
    EXPECT_FALSE(failure.empty());
    // Nor is a file that is no library one.
    folder.Write("text.dll", "not a library");
    failure.clear();
    EXPECT_EQ(LoadSharedLibrary("text.dll", failure), nullptr);
    EXPECT_FALSE(failure.empty());
    SetCurrentDirectoryA(previous);
}

// The program's UTF-8 names reach the system whole, whatever the ANSI code page holds: here a
// folder "папка" and a file "файл.txt" in Cyrillic, given as their UTF-8 bytes and checked
// through the system's wide names.
TEST(WindowsPlatformTest, NamesBeyondTheAnsiCodePageReachTheSystemWhole)
{
    const TWindowsTempFolder folder;
    const std::string subfolder = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";
    const std::string name = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";
    const std::filesystem::path wide = folder.Native() / L"\u043F\u0430\u043F\u043A\u0430";
    std::filesystem::create_directory(wide);
    std::ofstream(wide / L"\u0444\u0430\u0439\u043B.txt", std::ios::binary) << "abc";
    const std::string file = folder.Path(subfolder) + "\\" + name;
    EXPECT_EQ(PathKindOf(folder.Path(subfolder)), TPathKind::Folder);
    EXPECT_EQ(PathKindOf(file), TPathKind::File);
    EXPECT_TRUE(IsReadableFile(file));
    EXPECT_EQ(ReadFileUpTo(file, 10).Text, "abc");
    std::string reason;
    EXPECT_TRUE(FolderTakesNewFile(folder.Path(subfolder), reason)) << reason;
    SaveFileAtomically(folder.Path(subfolder) + "\\new-" + name, "xyz", 3);
    std::ifstream saved(wide / L"new-\u0444\u0430\u0439\u043B.txt", std::ios::binary);
    std::string text;
    EXPECT_TRUE(std::getline(saved, text));
    EXPECT_EQ(text, "xyz");
    // A library under such a name is loaded from there.
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    std::filesystem::copy_file(std::filesystem::path(system) / "version.dll", wide / L"\u0431\u0438\u0431.dll");
    std::string failure;
    void* library = LoadSharedLibrary(folder.Path(subfolder) + "\\\xD0\xB1\xD0\xB8\xD0\xB1.dll", failure);
    EXPECT_NE(library, nullptr) << failure;
    EXPECT_NE(SharedLibrarySymbol(library, "GetFileVersionInfoW"), nullptr);
    FreeLibrary(static_cast<HMODULE>(library));
}

long ExitCodeOf(const char* routine, HANDLE output)
{
    const PROCESS_INFORMATION started = StartTestChild(routine, output, 0);
    if (started.hProcess == nullptr)
        return -1;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<long>(code);
}

// A program whose output goes to a console shows UTF-8 there while it runs, and gives the
// console its code page back when it ends (the console is shared with the shell that started
// it); one whose output goes elsewhere leaves the console as it is.
TEST(WindowsPlatformTest, AConsoleShowsUtf8WhileTheProgramRuns)
{
    const TSharedConsole console;
    if (!console.Usable())
        GTEST_SKIP() << "no console to share here";
    ASSERT_TRUE(SetConsoleOutputCP(437));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(null, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExitCodeOf(kChildUtf8Console, console.Output()), static_cast<long>(CP_UTF8));
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    EXPECT_EQ(ExitCodeOf(kChildUtf8Console, null), 437);
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    CloseHandle(null);
}

uint32_t ProcessorHere()
{
    return GetCurrentProcessorNumber();
}

TEST(WindowsPlatformTest, ProbesRunOnTheirOwnProcessors)
{
    const std::vector<int> processors = AffinityProcessors();
    ASSERT_FALSE(processors.empty());
    SYSTEM_INFO information;
    GetNativeSystemInfo(&information);
    EXPECT_LE(processors.size(), information.dwNumberOfProcessors);
    const std::vector<uint32_t> where = ProbeEachProcessor(processors, &ProcessorHere);
    ASSERT_EQ(where.size(), processors.size());
    for (size_t i = 0; i < processors.size(); ++i)
        EXPECT_EQ(where[i], static_cast<uint32_t>(processors[i])) << i;
}

TEST(WindowsPlatformTest, KernelNamesAreTheRealVersion)
{
    const TKernelNames names = KernelNames();
    EXPECT_EQ(names.System, "NT");
    unsigned major = 0;
    unsigned minor = 0;
    int build = 0;
    char end = 0;
    EXPECT_EQ(std::sscanf(names.Release.c_str(), "%u.%u.%d%c", &major, &minor, &build, &end), 3) << names.Release;
    EXPECT_GE(major, 5u);
    EXPECT_GT(build, 0);
    EXPECT_LE(names.Version.size(), 128u);
}

TEST(WindowsPlatformTest, DataBytesFollowCommittedMemory)
{
    const int64_t before = ProcessDataBytes(GetCurrentProcessId());
    ASSERT_GT(before, 0);
    constexpr SIZE_T size = 64 << 20;
    void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    for (SIZE_T at = 0; at < size; at += kPageSize)
        static_cast<volatile char*>(block)[at] = 1;
    EXPECT_GE(ProcessDataBytes(GetCurrentProcessId()) - before, static_cast<int64_t>(size) / 2);
    VirtualFree(block, 0, MEM_RELEASE);
    EXPECT_EQ(ProcessDataBytes(0x7FFFFFF0), -1);
}

int HandlerCalls = 0;
void CountHandlerCall()
{
    ++HandlerCalls;
}

// The program's own imports of the allocator are watched from its start: each refusal is
// counted and handed to the handler, a granted block is not.
TEST(WindowsPlatformTest, RefusedAllocationsAreCountedAndHandled)
{
    ASSERT_TRUE(AllocationWatchSupported());
    SetAllocationRefusalHandler(&CountHandlerCall);
    const uint64_t before = RefusedAllocations();
    // More than any address space holds; volatile, so that the compiler keeps the calls.
    volatile size_t huge = SIZE_MAX - 0xFFFF;
    void* granted = std::malloc(16);
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(std::malloc(huge), nullptr);
    EXPECT_EQ(std::calloc(huge, 4), nullptr);
    void* moved = std::realloc(granted, huge);
    EXPECT_EQ(moved, nullptr);
    // A refused realloc leaves the block as it was.
    std::free(moved != nullptr ? moved : granted);
    SetAllocationRefusalHandler(nullptr);
    EXPECT_EQ(RefusedAllocations() - before, 3u);
    EXPECT_EQ(HandlerCalls, 3);
}

}  // namespace
