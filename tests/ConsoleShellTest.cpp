/*
 * Runs the console's argument walk inside the test process and compares its text, progress output
 * and exit code with exact expectations. The fixture registers two small challenges before each
 * test and releases them afterwards, and the expected output is put together from the listing,
 * validation and invalid-command texts in the order of the arguments. Most tests go through
 * WalkConsole; the last one builds the application itself to control its output handles.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console/ZentakConsoleUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/CaptureOutput.h"
#include "support/ConsoleWalk.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"

namespace {

// Reports two steps so that the progress test has something to overwrite, then passes. It ignores
// the code pointer, which is why the fixture can register functions with a null address.
bool StepValidator(TCodePointer, TZentakChallengeCallback& callback)
{
    callback.ReportProgress(1, 2);
    callback.ReportProgress(2, 2);
    return true;
}

// Its single validator gives the "1 (of 1)" in the expected validation text.
class TListedChallenge : public TTestChallenge {
public:
    TListedChallenge() : TTestChallenge("Listed", {}, {&StepValidator}, "TListedChallenge") {}
};

// Has a validator but is given no functions: it adds only a heading to the listing and nothing at
// all to a validation.
class TEmptyChallenge : public TTestChallenge {
public:
    TEmptyChallenge() : TTestChallenge("Empty", {}, {&StepValidator}, "TEmptyChallenge") {}
};

// The lines of a walk that no error ended.
std::string Walk(const std::vector<std::string>& arguments)
{
    // The check on errors does not end the test, so the lines are still returned and compared by
    // the caller.
    const TConsoleWalk walk = WalkConsole(arguments);
    EXPECT_EQ(walk.Errors, "") << testing::PrintToString(arguments);
    return walk.Lines;
}

class ConsoleShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order of registration is the order of the listing, so Listed has to come before
        // Empty to match kListing.
        TZentakChallenge* listed = RegisterChallenge(&CreateChallenge<TListedChallenge>);
        listed->RegisterFunction(MakeChallengeFunction("First", "", nullptr, 0, 0));
        listed->RegisterFunction(MakeChallengeFunction("Second", "", nullptr, 1, 2));
        RegisterChallenge(&CreateChallenge<TEmptyChallenge>);
    }
    // The registry outlives a single test, so it is emptied here before the next SetUp registers
    // the same challenges again.
    void TearDown() override { ReleaseChallenges(); }
};

const std::string kListing = "\r\nChallenge \"Listed\"\tversion 1.2\tTListedChallenge\r\nFirst\r\nSecond\r\n"
                             "\r\nChallenge \"Empty\"\tversion 1.2\tTEmptyChallenge\r\n";

// What both "-v" without a class name and "-v TListedChallenge" print, since Empty has no function
// to validate.
const std::string kValidation = "\r\nValidating Listed.First\r\n\r\nValidating function First\r\n"
                                "Running validator 1 (of 1) on function First\r\nValidation passed\r\n"
                                "\r\nValidating Listed.Second\r\n\r\nValidating function Second\r\n"
                                "Running validator 1 (of 1) on function Second\r\nValidation passed\r\n";

std::string Invalid(const std::string& argument)
{
    return "\r\n*** \"" + argument + "\" is not a valid command ***\r\n";
}

}  // namespace

// One minus argument at any position is enough, even a lone "-" or an unknown "-x"; slash
// arguments and an empty command line leave window mode on.
TEST_F(ConsoleShellTest, WindowModeUnlessAnArgumentBeginsWithMinus)
{
    const struct {
        std::vector<std::string> arguments;
        bool window;
    } cases[] = {
        {{}, true}, {{"/i"}, true}, {{"/i", "/v"}, true}, {{"-"}, false}, {{"foo", "-i"}, false}, {{"/i", "-x"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWindowMode(c.arguments), c.window) << testing::PrintToString(c.arguments);
}

TEST_F(ConsoleShellTest, WalksTheArgumentsInOrder)
{
    // Each expectation joins the outputs of its arguments in order. Command names are
    // case-sensitive ("-B" is invalid) and must match whole ("-iv" is not "-i" and "-v"). An
    // unknown class name after "-v" or "-b" is consumed silently: were it not taken as the option,
    // its own invalid-command line would appear before the listing.
    const struct {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"-"}, Invalid("-")},
        {{"-B"}, Invalid("-B")},
        {{"-i"}, kListing},
        {{"/i", "-x"}, kListing + Invalid("-x")},
        {{"-i", "foo"}, kListing + Invalid("foo")},
        {{"-i", "-i"}, kListing + kListing},
        {{"--i"}, Invalid("--i")},
        {{"-iv"}, Invalid("-iv")},
        // The option of a run command is taken only when it is not a switch.
        {{"-v", "TNoSuchChallenge", "-i"}, kListing},
        {{"-b", "TNoSuchChallenge", "/i"}, kListing},
        // A '/' argument is a switch only when a command has its name: file names begin so too.
        {{"-i", "/tmp/x"}, kListing + Invalid("/tmp/x")},
        {{"-v", "/i"}, kValidation + kListing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.arguments), c.expected) << testing::PrintToString(c.arguments);
}

// The walk goes on past an invalid command, but the exit code tells a script that it was there.
TEST_F(ConsoleShellTest, ExitCodeIsTwoWhenAnyArgumentWasInvalid)
{
    // In the "-x", "-i" case the valid command that follows must not reset the code to 0.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {{"-x"}, 2},       {{"-i", "foo"}, 2}, {{"-"}, 2},
        {{"-x", "-i"}, 2}, {{"-i"}, 0},        {{"-v", "TListedChallenge", "-i", "-h"}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WalkConsole(c.arguments).ExitCode, c.exitCode) << testing::PrintToString(c.arguments);
}

TEST_F(ConsoleShellTest, HelpListsTheSwitchesAndTheWalkGoesOn)
{
    for (const char* name : {"-h", "-help", "--help", "/h"}) {
        const std::string text = Walk({"-x", name, "-i"});
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the complaint about "-x" comes first and the help follows directly.
        EXPECT_EQ(text.rfind(Invalid("-x") + "Usage: DizEZ", 0), 0u) << name;
        for (const char* item : {"-i ", "-v [class name]", "-b [class name]", "-r [file name]", "-rv [file name]"})
            EXPECT_NE(text.find(item), std::string::npos) << name << " lacks " << item;
        // The listing at the very end shows that help does not stop the walk.
        EXPECT_EQ(text.substr(text.size() - kListing.size()), kListing) << name;
    }
}

TEST_F(ConsoleShellTest, AbsoluteFileNameIsTakenAsTheReportOption)
{
    const TTempFolder folder("dizez-shell");
    const std::string file = folder / "report.txt";
    // The absolute path begins with '/', yet names no command, so it becomes the option of "-rv".
    // Read as a switch it would add an invalid-command line; the output must be the listing alone,
    // with the report going to the file.
    EXPECT_EQ(Walk({"-rv", file, "-i"}), kListing);
    std::FILE* saved = std::fopen(file.c_str(), "rb");
    ASSERT_NE(saved, nullptr) << "the validation report went to " << file;
    char head[64] = {};
    // Only asks that the report is not empty; its content is not compared.
    EXPECT_GT(std::fread(head, 1, sizeof head - 1, saved), 0u);
    std::fclose(saved);
}

TEST_F(ConsoleShellTest, ProgressOverwritesOneLineAndIsClearedBeforeOutput)
{
    // Progress is captured apart from the lines, which shows that it leaves the ordinary output
    // unchanged.
    TConsoleWalkOptions withProgress;
    withProgress.CaptureProgress = true;
    const TConsoleWalk walk = WalkConsole({"-v", "TListedChallenge"}, withProgress);
    EXPECT_EQ(walk.Lines, kValidation);
    const std::string step = "\rRunning validator 1 (of 1) on function ";
    // Each step returns to the start of the line, writes its text and erases the rest with ESC[K,
    // so a shorter text leaves no remains of a longer one. After step 2 of 2 the line is cleared
    // before the verdict is written. Two functions with two steps each make four step texts and
    // two clearings.
    EXPECT_EQ(walk.Progress,
              step + "First: step 1 of 2\x1b[K" + step + "First: step 2 of 2\x1b[K\r\x1b[K" + step +
                  "Second: step 1 of 2\x1b[K" + step + "Second: step 2 of 2\x1b[K\r\x1b[K");
}

TEST_F(ConsoleShellTest, WritesNothingWithoutAnOutputHandle)
{
    // With -1 for both handles the commands still run and the exit code still counts "foo" as
    // invalid, although nothing can be printed.
    TZentakConsoleModeApplication silent(-1, -1);
    silent.Run({"-i", "foo", "-v"});  // must not fail
    EXPECT_EQ(silent.ExitCode(), 2);
    TCapturedOutput output;
    TZentakConsoleModeApplication application(output.Handle(), -1);
    // Writing an empty text adds no bytes, so the captured output is just the line end of the next
    // call.
    application.ConsoleWrite("");
    application.ConsoleWriteLine();
    EXPECT_EQ(output.Text(), "\r\n");
}
