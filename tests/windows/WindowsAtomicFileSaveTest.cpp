// Saving a whole file on Windows: a file is replaced as a whole and keeps what it was, a
// device is written in place, a failure leaves the previous file and no stray file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <windows.h>

#include "platform/AtomicFileSave.h"
#include "platform/Exceptions.h"

namespace {

// Gives each test an empty folder of its own, saves into it through SaveFileAtomically and reads
// the result back with a plain stream. Counting the folder's entries afterwards shows whether a
// save left a temporary file beside its target. SetUp must have made the folder before Path or
// Entries is used, and TearDown removes it with whatever the test left.
class WindowsAtomicFileSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart; the tick count guards
        // against a folder left under a reused id.
        FFolder = std::filesystem::temp_directory_path() /
            ("dizez-save-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
        std::filesystem::create_directories(FFolder);
    }
    void TearDown() override
    {
        // A read-only file can refuse deletion, so the attributes a test set or preserved are
        // cleared before the folder is removed.
        for (const auto& entry : std::filesystem::directory_iterator(FFolder))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    std::string Path(const std::string& name) const { return (FFolder / name).string(); }
    static std::string Read(const std::string& name)
    {
        // Binary mode, or the CR LF pairs would be translated and the comparison would not see the
        // stored bytes.
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Save(const std::string& name, const std::string& text)
    {
        SaveFileAtomically(name, text.data(), text.size());
    }
    size_t Entries() const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FFolder))
            ++count;
        return count;
    }
    std::filesystem::path FFolder;
};

TEST_F(WindowsAtomicFileSaveTest, NewAndReplacedFilesHoldExactlyTheBytes)
{
    const std::string name = Path("report.txt");
    Save(name, "first\r\nline\n");
    EXPECT_EQ(Read(name), "first\r\nline\n");
    Save(name, "second");
    EXPECT_EQ(Read(name), "second");
    // Read also gives an empty string for a file that is not there, so the entry count of 1 below
    // is what shows that the empty file exists.
    Save(name, "");
    EXPECT_EQ(Read(name), "");
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left";
}

TEST_F(WindowsAtomicFileSaveTest, AReadOnlyFileIsReplacedAndStaysReadOnly)
{
    const std::string name = Path("kept.txt");
    Save(name, "old");
    ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    Save(name, "new");
    EXPECT_EQ(Read(name), "new");
    const DWORD attributes = GetFileAttributesA(name.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(WindowsAtomicFileSaveTest, ADeviceIsWrittenInPlace)
{
    EXPECT_NO_THROW(Save("NUL", "into nothing"));
    EXPECT_NO_THROW(Save("nul", ""));
}

TEST_F(WindowsAtomicFileSaveTest, FailuresNameTheFileAndLeaveNothingBehind)
{
    const struct {
        std::string Name;
        const char* Start;
    } cases[] = {
        {Path("missing\\report.txt"), "Cannot create file \""},
        // A folder is not replaced by a file.
        {FFolder.string(), "Cannot create file \""},
    };
    for (const auto& c : cases) {
        try {
            Save(c.Name, "text");
            ADD_FAILURE() << c.Name << " was saved";
        } catch (const EFileError& e) {
            // rfind from position 0 matches only at the start: the message must begin with the
            // quoted name, a full stop and a space, while the reason after it is left open.
            EXPECT_EQ(e.Message().rfind(c.Start + c.Name + "\". ", 0), 0u) << e.Message();
        }
    }
    EXPECT_EQ(Entries(), 0u);
}

}  // namespace
