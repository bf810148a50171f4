// The tests' own helpers, where a fault would quietly weaken every test that uses them: a
// wildcard that matches too much, or a temporary folder that stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"
#include "support/TextPattern.h"

namespace {

TEST(TextPatternTest, AStarStandsForAnyRunAndEverythingElseForItself)
{
    // In "abcbd" against "a*bd" the first b after the a is followed by c, so the star has to grow
    // to "bc" before "bd" fits; a matcher that settles for the first b fails here.
    const struct {
        const char* Text;
        const char* Pattern;
        bool Matches;
    } cases[] = {
        {"Access violation at address 0x1234", "Access violation at address *", true},
        {"Access violation at address ", "Access violation at address *", true},
        {"Access violation", "Access violation at address *", false},
        {"x87 control word left changed: 037F became 027F", "x87 control word left changed: *", true},
        {"a line\n", "a line\n", true},
        {"a line\n", "a line", false},
        {"a line", "a line\n", false},
        {"prefix then a tail", "prefix*tail", true},
        {"prefix then a tail!", "prefix*tail", false},
        {"aXbXc", "a*b*c", true},
        {"abcbd", "a*bd", true},
        {"abcbe", "a*bd", false},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"Validation 1 failed :(", "Validation 2 failed :(", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.Text, c.Pattern), c.Matches) << '"' << c.Text << "\" against \"" << c.Pattern << '"';
    EXPECT_TRUE(AnyLineMatches({"one", "two"}, {"zero", "t*"}));
    EXPECT_FALSE(AnyLineMatches({"one", "two"}, {"zero", "three"}));
    // Without lines there is nothing to match, so even "*", which fits an empty text, gives false.
    EXPECT_FALSE(AnyLineMatches({}, {"*"}));
}

TEST(TempFolderTest, EachIsFreshAndGoesWithItsContents)
{
    // Declared outside the block because the path is checked again after both folder objects are
    // destroyed.
    std::string kept;
    {
        const TTempFolder folder("dizez-support");
        // Same prefix and alive at the same time, so the paths must differ by more than the
        // prefix.
        const TTempFolder other("dizez-support");
        kept = folder.Path();
        EXPECT_NE(folder.Path(), other.Path());
        EXPECT_TRUE(std::filesystem::is_directory(kept));
        EXPECT_TRUE(std::filesystem::is_empty(kept));
        std::filesystem::create_directory(folder / "sub");
        // The temporary stream closes at the end of this statement, so no handle is open when the
        // folder goes. A file inside a subfolder means the removal has to be recursive.
        std::ofstream(folder / "sub/file.txt") << "text";
        EXPECT_EQ(folder / "sub", kept + "/sub");
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
