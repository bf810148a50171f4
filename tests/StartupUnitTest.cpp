// Start-up and shutdown of the program's modules, and the guarded program entry.
#include "console/StartupUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/DebugQuestion.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/CaptureOutput.h"

namespace {

// What a start-up registered: each challenge's class name with its function names, in order.
using TRegistryListing = std::vector<std::pair<std::string, std::vector<std::string>>>;

TRegistryListing ListRegistry()
{
    TRegistryListing listing;
    for (TZentakChallenge* challenge : GetChallenges()) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            names.push_back(challenge->GetFunctions(i)->Name);
        listing.emplace_back(challenge->ClassName(), names);
    }
    return listing;
}

// The three memory-safety probes (validator indexes counted from 0) of each challenge, run on
// every registered routine: they use the challenge object, its routine records and the
// zero-length probe's kept text. Gives one verdict and message list per run.
std::vector<std::string> RunProbes()
{
    const struct {
        TZentakChallenge* Challenge;
        int32_t FirstProbe;
    } challenges[] = {{ValLongChallenge(), 5}, {ValInt64Challenge(), 6}, {ValExtChallenge(), 4}};
    std::vector<std::string> runs;
    for (const auto& c : challenges) {
        for (int32_t i = 0; i < c.Challenge->FunctionCount(); ++i) {
            TZentakChallengeFunction* function = c.Challenge->GetFunctions(i);
            for (int32_t probe = c.FirstProbe; probe < c.FirstProbe + 3; ++probe) {
                std::string run = function->Name + " " + std::to_string(probe) + ":";
                TZentakChallengeCallback callback;
                callback.MessageHandler = [&](const std::string& text) { run += " " + text; };
                run += c.Challenge->RunValidator(function, probe, callback) ? " passed" : " failed";
                runs.push_back(run);
            }
        }
    }
    return runs;
}

class StartupUnitTest : public testing::Test {
protected:
    // Whatever a failed assertion left started is stopped, and the test program's framework
    // values are set again for the tests after this one.
    void TearDown() override
    {
        FinalizeModules();
        InitializeFramework();
    }
};

TEST_F(StartupUnitTest, ShutdownClearsWhatStartUpSetAndASecondStartUpRebuildsTheSame)
{
    InitializeModules();
    const TRegistryListing first = ListRegistry();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].first, "TZentakChallengeValLong");
    EXPECT_EQ(first[1].first, "TZentakChallengeValInt64");
    EXPECT_EQ(first[2].first, "TZentakChallengeValExt");
    for (const auto& [className, names] : first)
        EXPECT_FALSE(names.empty()) << className;
    const std::vector<std::string> firstProbes = RunProbes();
    EXPECT_GT(PerformanceFrequency, 0);
    int questionsAsked = 0;
    SetDebugQuestion([&](const std::string&) {
        ++questionsAsked;
        return TDebugAnswer::Yes;
    });
    BreakOnFailure = true;
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    SetFormatSettings(comma);

    FinalizeModules();

    EXPECT_TRUE(GetChallenges().empty());
    EXPECT_EQ(PerformanceFrequency, 0);
    EXPECT_FALSE(BreakOnFailure);
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    // The question (which may point into a window that is gone) is no longer asked.
    EXPECT_EQ(AskDebugQuestion("x"), TDebugAnswer::No);
    EXPECT_EQ(questionsAsked, 0);

    InitializeModules();

    EXPECT_EQ(ListRegistry(), first);
    // The accessors give this start-up's objects, the ones in the registry.
    const TZentakChallengeArray expected = {ValLongChallenge(), ValInt64Challenge(), ValExtChallenge()};
    EXPECT_EQ(GetChallenges(), expected);
    EXPECT_EQ(RunProbes(), firstProbes);
    EXPECT_GT(PerformanceFrequency, 0);
}

// The program's entry turns whatever escapes into one line on standard error and exit code 1.
TEST_F(StartupUnitTest, EveryKindOfEscapingExceptionIsOneLineAndExitCodeOne)
{
    const struct {
        std::function<int()> Body;
        int ExitCode;
        const char* Line;
    } cases[] = {
        {[] { return 0; }, 0, ""},
        {[] { return 2; }, 2, ""},
        {[]() -> int { throw EFileError("Cannot create file \"x\". No such file or directory"); }, 1,
         "DizEZ: EFileError: Cannot create file \"x\". No such file or directory\n"},
        {[]() -> int { throw std::out_of_range("vector"); }, 1, "DizEZ: error: vector\n"},
        {[]() -> int { throw 7; }, 1, "DizEZ: error: unknown exception\n"},
    };
    for (const auto& c : cases) {
        TCapturedOutput errors;
        int exitCode;
        {
            TRedirectedStandardError redirected(errors);
            exitCode = RunGuardedEntry(c.Body);
        }
        EXPECT_EQ(exitCode, c.ExitCode);
        EXPECT_EQ(errors.Text(), c.Line);
    }
}

}  // namespace
