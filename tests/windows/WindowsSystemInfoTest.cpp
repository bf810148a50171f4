// The machine description on Windows: the real Windows version in the description's form, and
// the processor line with its measured clock.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "sysinfo/SystemInfoUnit.h"

namespace {

TEST(WindowsSystemInfoTest, WindowsVersionIsTheRealOne)
{
    const std::string version = GetWindowsVersion();
    // "Windows XP (NT.5.1.2600) Service Pack 2"; versions after Vista have no name.
    EXPECT_TRUE(std::regex_match(version, std::regex("[A-Za-z0-9. ]* ?\\(NT\\.[0-9]+\\.[0-9]+\\.[0-9]+\\) .*")))
        << version;
}

TEST(WindowsSystemInfoTest, ProcessorLineWithItsClock)
{
    const std::string description = GetCPUDescription();
    EXPECT_TRUE(std::regex_search(description, std::regex("family [0-9A-F]+, model [0-9A-F]+, stepping [0-9A-F]")))
        << description;
    EXPECT_TRUE(std::regex_search(description, std::regex(", [0-9]+[.,][0-9] MHz"))) << description;
    EXPECT_GT(GetCPUClockHz(), 1e8);
}

}  // namespace
