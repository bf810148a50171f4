// Child processes on Windows: pipes both ways, the one wait on several, how a child ended, and
// the job that ends every child with the program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/ChildProcess.h"
#include "platform/Cleanup.h"
#include "windows/ChildRoutines.h"
#include "windows/SharedConsole.h"
#include "windows/WindowsTempFolder.h"

namespace {

using TClock = std::chrono::steady_clock;

std::vector<std::string> Words(std::initializer_list<std::string> more)
{
    std::vector<std::string> words{kChildSwitch};
    words.insert(words.end(), more);
    return words;
}

void Start(TChildProcess& child, std::initializer_list<std::string> words)
{
    std::string failure;
    ASSERT_TRUE(child.Start(OwnExecutable(), Words(words), failure)) << failure;
}

// Everything the child sends until the text has arrived whole, its pipe ends or 20 s pass.
std::string ReadUntil(TChildProcess& child, const std::string& expected, bool& open)
{
    std::string arrived;
    open = true;
    const auto deadline = TClock::now() + std::chrono::seconds(20);
    while (open && arrived.find(expected) == std::string::npos && TClock::now() < deadline)
        if (WaitForChildOutput({&child}, deadline)[0])
            open = child.ReadAvailable(arrived);
    return arrived;
}

TEST(WindowsChildProcessTest, RequestsAndResultsPassThroughThePipes)
{
    TChildProcess child;
    Start(child, {kChildEcho});
    EXPECT_GT(child.Id(), 0);
    EXPECT_TRUE(child.Open());
    // Bytes as they are, a zero and CR LF among them, and more than one pipe buffer.
    std::string request("a\0b\r\nc\n", 7);
    request += std::string(200000, 'z');
    ASSERT_TRUE(child.Send(request));
    bool open = true;
    const std::string arrived = ReadUntil(child, request, open);
    EXPECT_TRUE(open);
    EXPECT_EQ(arrived, request) << "what the child prints stays out of its results";
    // Killed, it tells nothing of its own end.
    EXPECT_EQ(child.End(false), "");
    EXPECT_FALSE(child.Open());
    EXPECT_FALSE(child.Send("more"));
    std::string after;
    EXPECT_FALSE(child.ReadAvailable(after));
}

TEST(WindowsChildProcessTest, ArgumentsArriveAsTheyWereGiven)
{
    // The last ones beyond any ANSI code page: "файл" in Cyrillic, "数据" in Chinese, as UTF-8.
    const std::vector<std::string> arguments{"plain",
                                             "with space",
                                             "with \"quotes\"",
                                             "trailing\\",
                                             "a\\\\b \\\"",
                                             "",
                                             "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB",
                                             "\xE6\x95\xB0\xE6\x8D\xAE \xC3\xBC"};
    TChildProcess child;
    std::vector<std::string> words = Words({kChildArguments});
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string failure;
    ASSERT_TRUE(child.Start(OwnExecutable(), words, failure)) << failure;
    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + "\n";
    bool open = true;
    std::string arrived = ReadUntil(child, expected, open);
    while (open)
        arrived = arrived + ReadUntil(child, "\x01", open);
    EXPECT_EQ(arrived, expected);
    EXPECT_EQ(child.End(true), "");
}

TEST(WindowsChildProcessTest, HowAChildEnded)
{
    const struct {
        const char* Routine;
        const char* Sent;
        const char* How;
    } cases[] = {
        {kChildExit, "", "exit(3)"},
        {kChildFault, "", "exception 0xC0000005"},
        // The hook reports on the result pipe and ends the process with its own code.
        {kChildOverflow, "stack overflow", "exit(70)"},
    };
    for (const auto& c : cases) {
        TChildProcess child;
        Start(child, {c.Routine});
        bool open = true;
        std::string arrived = ReadUntil(child, "\x01", open);
        EXPECT_FALSE(open) << c.Routine;
        EXPECT_EQ(arrived, c.Sent) << c.Routine;
        EXPECT_EQ(child.End(true), c.How) << c.Routine;
        // Asked again, the same answer.
        EXPECT_EQ(child.End(true), c.How) << c.Routine;
    }
}

TEST(WindowsChildProcessTest, TheWaitTellsWhichChildrenHaveSomething)
{
    TChildProcess quiet;
    TChildProcess talking;
    Start(quiet, {kChildEcho});
    Start(talking, {kChildEcho});
    ASSERT_TRUE(talking.Send("x"));
    const auto deadline = TClock::now() + std::chrono::seconds(20);
    std::vector<bool> readable;
    do
        readable = WaitForChildOutput({&quiet, &talking}, deadline);
    while (!readable[1] && TClock::now() < deadline);
    EXPECT_EQ(readable, (std::vector<bool>{false, true}));
    // Nothing to read: the wait lasts until the moment given, and no longer than needed.
    std::string arrived;
    EXPECT_TRUE(talking.ReadAvailable(arrived));
    EXPECT_EQ(arrived, "x");
    const auto before = TClock::now();
    readable = WaitForChildOutput({&quiet, &talking}, before + std::chrono::milliseconds(200));
    EXPECT_EQ(readable, (std::vector<bool>{false, false}));
    EXPECT_GE(TClock::now() - before, std::chrono::milliseconds(150));
    // An ended child is never readable again.
    talking.End(false);
    EXPECT_EQ(WaitForChildOutput({&talking}, TClock::now() + std::chrono::milliseconds(50)),
              (std::vector<bool>{false}));
}

// A child has no console of its own, yet what it writes to its standard error reaches the
// program's, also where that is a console.
TEST(WindowsChildProcessTest, AChildsErrorsGoWhereTheProgramsGo)
{
    const TSharedConsole console;
    if (!console.Usable())
        GTEST_SKIP() << "no console to share here";
    const HANDLE ownErrors = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, console.Output());
    const ScopeExit restore([&] { SetStdHandle(STD_ERROR_HANDLE, ownErrors); });
    TChildProcess child;
    Start(child, {kChildErrors});
    bool open = true;
    ReadUntil(child, "\x01", open);
    EXPECT_EQ(child.End(true), "");
    EXPECT_NE(console.Shown().find(L"a child's complaint"), std::wstring::npos)
        << TWindowsTempFolder::Utf8(console.Shown());
}

// What is no program is not started, with the system's reason, which names the file where the
// reason is about it.
TEST(WindowsChildProcessTest, WhatIsNoProgramIsNotStarted)
{
    const TWindowsTempFolder folder;
    const struct {
        std::string Executable;
        bool Named;
    } cases[] = {
        {"C:\\no\\such\\program.exe", false},
        {folder.Write("text.exe", "not a program"), true},
        // "программа.exe" in Cyrillic.
        {folder.Write("\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0.exe", "not a program"),
         true},
    };
    for (const auto& c : cases) {
        TChildProcess child;
        std::string failure;
        EXPECT_FALSE(child.Start(c.Executable, {}, failure)) << c.Executable;
        EXPECT_FALSE(failure.empty()) << c.Executable;
        EXPECT_EQ(failure.find('%'), std::string::npos) << failure;
        EXPECT_EQ(failure.find(c.Executable) != std::string::npos, c.Named) << failure;
        EXPECT_EQ(child.End(false), "");
    }
}

TEST(WindowsChildProcessTest, NoChildOutlivesTheProgramThatStartedIt)
{
    TChildProcess parent;
    Start(parent, {kChildParent});
    bool open = true;
    const std::string line = ReadUntil(parent, "\n", open);
    ASSERT_TRUE(open) << line;
    const DWORD grandchild = static_cast<DWORD>(std::stoul(line));
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, grandchild);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The parent is killed, as a program can be; its job takes the grandchild with it.
    parent.End(false);
    EXPECT_EQ(WaitForSingleObject(process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process);
}

}  // namespace
