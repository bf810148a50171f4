// What the Windows forms of the platform share: the system's error texts with their inserts
// filled or dropped, and the program's UTF-8 against the system's wide texts.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/windows/WindowsSupport.h"

namespace {

// "файл.dll" in Cyrillic, as its UTF-8 bytes and as wide characters.
const std::string kCyrillicName = "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dll";
const std::wstring kCyrillicWide = L"\u0444\u0430\u0439\u043B.dll";

TEST(WindowsSupportTest, InsertsStandForTheSubjectOrGo)
{
    const struct {
        std::string Message;
        std::string Subject;
        std::string Filled;
    } cases[] = {
        {"Bad EXE format for %1.", "C:\\a b\\x.dll", "Bad EXE format for C:\\a b\\x.dll."},
        {"%1 is not a valid Win32 application.", "x.exe", "x.exe is not a valid Win32 application."},
        {"The file %1!s! is used by %2.", "f", "The file f is used by f."},
        {"Loading %1 failed.", kCyrillicName, "Loading " + kCyrillicName + " failed."},
        // Nobody knows what they stand for: the sentence closes up around the gap.
        {"Bad EXE format for %1.", "", "Bad EXE format for."},
        {"%1 is not a valid Win32 application.", "", "Is not a valid Win32 application."},
        {"The file %12 is in use.", "", "The file is in use."},
        {"Ends with %1", "", "Ends with"},
        // What is no insert stays.
        {"At 100% of %0", "x", "At 100% of %0"},
        {"No inserts here.", "x", "No inserts here."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilledMessageInserts(c.Message, c.Subject), c.Filled) << c.Message << " / " << c.Subject;
}

// Every message of the system, with a subject or without, keeps no insert; with a subject, a
// message that had one names it.
TEST(WindowsSupportTest, NoSystemMessageKeepsAnInsert)
{
    const std::regex insert("%[1-9]");
    const std::wregex rawInsert(L"%[1-9]");
    int withInserts = 0;
    for (DWORD code = 0; code < 16000; ++code) {
        wchar_t* raw = nullptr;
        if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr) == 0)
            continue;
        const bool hadInsert = std::regex_search(raw, rawInsert);
        LocalFree(raw);
        withInserts += hadInsert;
        const std::string named = WindowsErrorText(code, "SUBJECT");
        const std::string bare = WindowsErrorText(code, "");
        EXPECT_FALSE(std::regex_search(named, insert)) << code << ": " << named;
        EXPECT_FALSE(std::regex_search(bare, insert)) << code << ": " << bare;
        EXPECT_EQ(named.find("SUBJECT") != std::string::npos, hadInsert) << code << ": " << named;
        EXPECT_FALSE(bare.empty()) << code;
        EXPECT_NE(bare.back(), '\n') << code;
    }
    // The messages the program meets with one (a library or program in a bad format) are there.
    EXPECT_GT(withInserts, 0);
    EXPECT_NE(WindowsErrorText(ERROR_BAD_EXE_FORMAT, kCyrillicName).find(kCyrillicName), std::string::npos);
    EXPECT_EQ(WindowsErrorText(0xE0001234, "x"), "Unknown error 3758101044");
}

TEST(WindowsSupportTest, TextsAreUtf8)
{
    EXPECT_EQ(Widened(kCyrillicName), kCyrillicWide);
    EXPECT_EQ(Narrowed(kCyrillicWide), kCyrillicName);
    // Beyond the basic plane: a surrogate pair is one character of four bytes.
    EXPECT_EQ(Narrowed(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Widened("\xF0\x9F\x98\x80"), L"\U0001F600");
    EXPECT_EQ(Widened(""), L"");
    EXPECT_EQ(Narrowed(L""), "");
}

// The C library's rules, as its documentation shows them, and the program's name, where a
// backslash is only a backslash.
TEST(WindowsSupportTest, CommandLinesSplitAsTheCLibrarySplitsThem)
{
    const struct {
        std::wstring Line;
        std::vector<std::string> Words;
    } cases[] = {
        {LR"(x.exe "a b c" d e)", {"x.exe", "a b c", "d", "e"}},
        {LR"(x.exe "ab\"c" "\\" d)", {"x.exe", "ab\"c", "\\", "d"}},
        {LR"(x.exe a\\\b d"e f"g h)", {"x.exe", "a\\\\\\b", "de fg", "h"}},
        {LR"(x.exe a\\\"b c d)", {"x.exe", "a\\\"b", "c", "d"}},
        {LR"(x.exe a\\\\"b c" d e)", {"x.exe", "a\\\\b c", "d", "e"}},
        {LR"(x.exe a"b"" c d)", {"x.exe", "ab\" c d"}},
        {L"x.exe \"\" \t \"\"", {"x.exe", "", ""}},
        {LR"(x.exe trailing\   )", {"x.exe", "trailing\\"}},
        {LR"("C:\a b\x.exe" -v)", {"C:\\a b\\x.exe", "-v"}},
        {LR"(C:\a\"b c"\x.exe)", {"C:\\a\\b c\\x.exe"}},
        {L"x.exe " + kCyrillicWide, {"x.exe", kCyrillicName}},
        {L"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineWords(c.Line), c.Words) << Narrowed(c.Line);
}

}  // namespace
