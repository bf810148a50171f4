#include <gtest/gtest.h>

#include "framework/ZentakChallengeUnit.h"
#include "support/CaptureOutput.h"
#include "ui/ZentakConsoleUnit.h"

namespace {

class TListedChallenge : public TZentakChallenge {
public:
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "Listed"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "0.7.2"; }
    std::string ClassName() const override { return "TListedChallenge"; }
};

class TEmptyChallenge : public TListedChallenge {
public:
    std::string GetName() const override { return "Empty"; }
    std::string ClassName() const override { return "TEmptyChallenge"; }
};

std::string Walk(const std::vector<std::string>& arguments)
{
    TCapturedOutput output;
    TZentakConsoleModeApplication application;
    application.OutputHandle = output.Handle();
    application.Run(arguments);
    return output.Text();
}

class ConsoleShell : public testing::Test {
protected:
    void SetUp() override
    {
        TZentakChallenge* listed = RegisterChallenge(&CreateChallenge<TListedChallenge>);
        listed->RegisterFunction(MakeChallengeFunction("First", "", nullptr, 0, 0));
        listed->RegisterFunction(MakeChallengeFunction("Second", "", nullptr, 1, 2));
        RegisterChallenge(&CreateChallenge<TEmptyChallenge>);
    }
    void TearDown() override { ReleaseChallenges(); }
};

const std::string kListing = "\r\nChallenge \"Listed\"\tversion 0.7.2\tTListedChallenge\r\nFirst\r\nSecond\r\n"
                             "\r\nChallenge \"Empty\"\tversion 0.7.2\tTEmptyChallenge\r\n";

std::string Invalid(const std::string& argument)
{
    return "\r\n*** \"" + argument + "\" is not a valid command ***\r\n";
}

} // namespace

TEST(ConsoleMode, ChosenByAnArgumentThatBeginsWithMinus)
{
    const struct {
        std::vector<std::string> arguments;
        bool window;
    } cases[] = {
        {{}, true},
        {{"/i"}, true},
        {{"/i", "/v"}, true},
        {{"-"}, false},
        {{"foo", "-i"}, false},
        {{"/i", "-x"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWindowMode(c.arguments), c.window) << testing::PrintToString(c.arguments);
}

TEST_F(ConsoleShell, WalksTheArgumentsInOrder)
{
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.arguments), c.expected) << testing::PrintToString(c.arguments);
}

TEST_F(ConsoleShell, WritesNothingWithoutAnOutputHandle)
{
    TZentakConsoleModeApplication application;
    application.OutputHandle = -1;
    application.Run({"-i", "foo"}); // must not fail
    TCapturedOutput output;
    application.OutputHandle = output.Handle();
    application.ConsoleWrite("");
    application.ConsoleWriteLine();
    EXPECT_EQ(output.Text(), "\r\n");
}
