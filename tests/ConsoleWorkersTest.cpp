// The console's -j, -t and -m switches: their options are checked before any work, and a request
// in worker processes prints the same lines as the same request in this process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "candidates/ValPVLUnit.h"
#include "challenges/ValLongValidators.h"
#include "console/StartupUnit.h"
#include "console/ZentakConsoleUnit.h"
#include "support/ConsoleWalk.h"
#include "support/WorkerSupport.h"

namespace {

// The planted fault passes Code through and changes only results above 1000: 1000 stays 1000,
// while 1001 comes back as 1002. The text still parses, so only a comparison of the value can
// expose it.
int32_t OffByOneAbove(const char* S, int32_t& Code)
{
    const int32_t value = ValLong_PVL_GEN_8_a(S, Code);
    return value > 1000 ? value + 1 : value;
}

class TConsoleWorkersChallenge : public TZentakChallenge {
public:
    TConsoleWorkersChallenge()
    {
        AddValidator(&ValLongValidator1);
        AddValidator(&ValLongValidator2);
    }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "ConsoleWorkers"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "1.0"; }
    std::string ClassName() const override { return "TConsoleWorkersChallenge"; }
};

// The fixture calls this and AddWorkerSetup receives it, so a single routine defines the challenge
// and the order of its functions for both.
void RegisterTestChallenge()
{
    TZentakChallenge* challenge = RegisterChallenge(&CreateChallenge<TConsoleWorkersChallenge>);
    challenge->RegisterFunction(
        MakeChallengeFunction("Correct", "", reinterpret_cast<TCodePointer>(&ValLong_PVL_GEN_8_a), 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("OffByOneAbove", "", reinterpret_cast<TCodePointer>(&OffByOneAbove), 0, 2));
}

// The initializer is what matters: it hands the registration over during static initialization,
// before a test body runs. Nothing here reads the constant.
const bool kWorkerSetup = AddWorkerSetup(&RegisterTestChallenge);

class ConsoleWorkersTest : public testing::Test {
protected:
    void SetUp() override { RegisterTestChallenge(); }
    void TearDown() override { ReleaseChallenges(); }
};

TEST_F(ConsoleWorkersTest, BadOptionsAreOneErrorAndExitCodeOneBeforeAnyWork)
{
    // Errors are compared whole, newline included. In the row "-j", "-v" the next switch is not
    // taken as the count, so the message says that none was given; 99999999999 is all digits but
    // does not fit in 32 bits, and is refused with the same words as "abc".
    const struct {
        std::vector<std::string> Arguments;
        const char* Error;
    } cases[] = {
        {{"-j", "0", "-v"}, "DizEZ: EConvertError: -j needs a number of workers from 1 up, not \"0\"\n"},
        {{"-j", "abc", "-v"}, "DizEZ: EConvertError: -j needs a number of workers from 1 up, not \"abc\"\n"},
        {{"-j", "-v"}, "DizEZ: EConvertError: -j needs a number of workers from 1 up, and none was given\n"},
        {{"-t", "0", "-v"}, "DizEZ: EConvertError: -t needs a number of seconds from 1 up, not \"0\"\n"},
        {{"-t"}, "DizEZ: EConvertError: -t needs a number of seconds from 1 up, and none was given\n"},
        {{"-j", "99999999999"}, "DizEZ: EConvertError: -j needs a number of workers from 1 up, not \"99999999999\"\n"},
        // -m is checked before the first command, like the chart file names.
        {{"-v", "-m", "0"}, "DizEZ: EConvertError: -m needs a number of MiB from 1 up, not \"0\"\n"},
        {{"-v", "-m", "1.5"}, "DizEZ: EConvertError: -m needs a number of MiB from 1 up, not \"1.5\"\n"},
        {{"-v", "-m"}, "DizEZ: EConvertError: -m needs a number of MiB from 1 up, and none was given\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        const TConsoleWalk walk = WalkConsole(c.Arguments);
        EXPECT_EQ(walk.ExitCode, 1);
        EXPECT_EQ(walk.Errors, c.Error);
        // This matters most for the rows where -v stands before the bad -m: the validation must
        // not have started by the time the error is reported.
        EXPECT_EQ(walk.Lines.find("Validating"), std::string::npos) << walk.Lines;
    }
}

TEST_F(ConsoleWorkersTest, WorkersPrintTheLinesOfTheRunInThisProcess)
{
    // The run without -j is the reference for both worker counts. The check for a failed
    // validation below proves that the reference includes the planted fault, so the comparison
    // covers failing lines as well as passing ones.
    const TConsoleWalk here = WalkConsole({"-v", "TConsoleWorkersChallenge"});
    ASSERT_EQ(here.ExitCode, 0) << here.Errors;
    EXPECT_NE(here.Lines.find("Validation 1 failed :("), std::string::npos) << here.Lines;
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        // Each run gets a newly registered challenge, so that no state from the run before can
        // influence the compared lines.
        ReleaseChallenges();
        RegisterTestChallenge();
        const TConsoleWalk workers = WalkConsole({"-j", jobs, "-t", "60", "-v", "TConsoleWorkersChallenge"});
        EXPECT_EQ(workers.ExitCode, 0) << workers.Errors;
        EXPECT_EQ(workers.Lines, here.Lines);
    }
    // No worker process may outlive the request that started it.
    EXPECT_EQ(CountChildProcesses(), 0);
}

}  // namespace
