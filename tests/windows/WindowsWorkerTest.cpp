// Validation through worker processes on Windows: every kind of fault of a routine is
// contained in its worker and costs that routine's verdict alone, the next routine passes, and
// the lines are the same whatever the number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/CandidateLibraryTrial.h"
#include "engine/WorkerMain.h"
#include "engine/WorkerProtocol.h"
#include "engine/WorkerRunSource.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/ExtendedUnit.h"
#include "support/TextPattern.h"

namespace {

using TRoutine = int32_t (*)(const char*, int32_t&);

int32_t Correct(const char* S, int32_t& Code)
{
    Code = 0;
    return std::atoi(S);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
// Each level holds a 256-byte frame, and the frame is read after the inner call returns. That
// pending addition keeps the call from becoming a tail call, so the stack really grows until it
// overflows.
int32_t DeepRecursion(const char* S, int32_t& Code)
{
    volatile char frame[256];
    frame[0] = S[0];
    return DeepRecursion(S, Code) + frame[0];
}
#pragma GCC diagnostic pop

int32_t CallsExit(const char*, int32_t&)
{
    std::exit(3);
}

int32_t NeverReturns(const char*, int32_t&)
{
    // The empty asm counts as a side effect. Without it the compiler may assume that a loop doing
    // nothing ends, and drop it.
    for (;;)
        asm volatile("");
}

int32_t ReadsNowhere(const char*, int32_t&)
{
    // 64 is the 0x40 that the table expects in the read fault's message, so change both together.
    // Volatile hides the value from the compiler, and the volatile read below cannot be dropped.
    volatile uintptr_t at = 64;
    return *reinterpret_cast<volatile int32_t*>(at);
}

int32_t DividesByZero(const char* S, int32_t& Code)
{
    // Volatile keeps the divisor unknown at compile time, so the division is left to the
    // processor, which raises the fault.
    volatile int32_t zero = 0;
    Code = 0;
    return S[0] / zero;
}

int32_t Traps(const char*, int32_t&)
{
    asm volatile("int3");
    return 0;
}

// Calls the routine on "12" and wants 12 with code 0.
bool CallValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    // Starting at -1 makes a routine that never sets its code fail, even when its value is 12.
    int32_t code = -1;
    const int32_t value = reinterpret_cast<TRoutine>(address)("12", code);
    if (value == 12 && code == 0)
        return true;
    callback.ReportMessage("Wrong: " + std::to_string(value) + " code " + std::to_string(code));
    return false;
}

class TZooChallenge : public TZentakChallenge {
public:
    // The same validator goes in twice, so the messages read "(of 2)" and a passing routine yields
    // two running lines before its verdict. The faulty routines are expected to end in the first.
    TZooChallenge()
    {
        AddValidator(&CallValidator);
        AddValidator(&CallValidator);
    }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "Zoo"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "1.0"; }
    std::string ClassName() const override { return "TZooChallenge"; }
};

struct TZooRow {
    const char* Name;
    TRoutine Routine;
    // The first message of its validation; a "*" stands for any text.
    const char* Expected;
};

// Some texts repeat values set elsewhere: exit(3) comes from CallsExit, and the 2 s is the time
// limit set in Validate.
const TZooRow kZoo[] = {
    {"DeepRecursion", &DeepRecursion, "Worker process ended in validator 1: stack overflow"},
    {"CallsExit", &CallsExit, "Worker process ended in validator 1: exit(3)"},
    {"NeverReturns", &NeverReturns, "Worker process ended in validator 1: time limit of 2 s exceeded"},
    {"ReadsNowhere", &ReadsNowhere,
     "Uncaught EAccessViolation exception in validator 1: 'Access violation at address 0x*. Read of address 0x40'"},
    {"DividesByZero", &DividesByZero, "Uncaught EZeroDivide exception in validator 1: 'Division by zero'"},
    {"Traps", &Traps, "Uncaught EBreakpoint exception in validator 1: 'Breakpoint at address 0x*'"},
};

// Registered the same way in the test and in its workers: names find the routines there.
void RegisterZoo()
{
    TZentakChallenge* zoo = RegisterChallenge(&CreateChallenge<TZooChallenge>);
    // Each faulty routine is followed directly by a correct one named after it, such as Traps and
    // then AfterTraps. The tests rely on that order and on the prefix.
    for (const TZooRow& row : kZoo) {
        zoo->RegisterFunction(MakeChallengeFunction(row.Name, "", reinterpret_cast<TCodePointer>(row.Routine), 0, 2));
        zoo->RegisterFunction(
            MakeChallengeFunction(std::string("After") + row.Name, "", reinterpret_cast<TCodePointer>(&Correct), 0, 2));
    }
}

// Runs every routine of the first registered challenge with the given number of workers and
// returns messages and statuses in the order they arrive. RegisterZoo must have run before. It
// also checks each verdict, so every caller gets that check.
std::vector<std::string> Validate(int32_t jobs)
{
    TZentakChallenge* zoo = GetChallenges()[0];
    TZentakChallengeFunctionArray functions;
    for (int32_t i = 0; i < zoo->FunctionCount(); ++i)
        functions.push_back(zoo->GetFunctions(i));
    TEngineSettings settings;
    settings.Jobs = jobs;
    settings.TimeLimitSeconds = 2;
    TZentakChallengeManager manager;
    manager.SetRunSource(std::make_unique<TWorkerRunSource>(settings));
    std::vector<std::string> lines;
    manager.OnMessage = [&lines](TZentakChallengeManager*, const std::string& text) { lines.push_back(text); };
    // Empty status texts are left out, because the tests find lines by their distance from the
    // "Validating function" line.
    manager.OnStatus = [&lines](TZentakChallengeManager*, const std::string& text, bool) {
        if (!text.empty())
            lines.push_back(text);
    };
    manager.ValidateFunctions(zoo, functions);
    // rfind from position 0 is a prefix test: AfterTraps must pass, Traps must fail.
    for (const TZentakChallengeFunction* f : functions)
        EXPECT_EQ(f->ValidationStatus, f->Name.rfind("After", 0) == 0 ? vsPassed : vsFailed) << f->Name;
    return lines;
}

class WindowsWorkerTest : public testing::Test {
protected:
    void SetUp() override { RegisterZoo(); }
    void TearDown() override { ReleaseChallenges(); }
};

TEST_F(WindowsWorkerTest, EveryFaultCostsOneVerdictAndTheNextRoutineStillPasses)
{
    const std::vector<std::string> lines = Validate(4);
    for (const TZooRow& row : kZoo) {
        SCOPED_TRACE(row.Name);
        auto at = std::find(lines.begin(), lines.end(), std::string("Validating function ") + row.Name);
        // These checks stop the test rather than carry on, since the lines below read through the
        // iterator.
        ASSERT_NE(at, lines.end());
        ASSERT_LT(at + 2, lines.end());
        EXPECT_EQ(at[1], "Running validator 1 (of 2) on function " + std::string(row.Name));
        EXPECT_TRUE(MatchesPattern(at[2], row.Expected)) << at[2];
        // The search goes on from the faulty routine's line, so its successor must be reported
        // later. Its block is the heading, two validator lines and then the verdict at index 3.
        at = std::find(at, lines.end(), std::string("Validating function After") + row.Name);
        ASSERT_NE(at, lines.end());
        ASSERT_LT(at + 3, lines.end());
        EXPECT_EQ(at[3], "Validation passed");
    }
}

TEST_F(WindowsWorkerTest, TheLinesAreTheSameWhateverTheNumberOfWorkers)
{
    // Whole texts are compared here, including the addresses that the patterns above leave open.
    EXPECT_EQ(Validate(1), Validate(3));
}

// A library is tried in a worker first: whatever goes wrong while it loads costs that worker.
TEST_F(WindowsWorkerTest, CandidateLibrariesAreTriedInAWorkerFirst)
{
    const std::string examples = ZENTAK_EXAMPLES_DIR;
    const struct {
        std::string Library;
        std::string Failure;
    } cases[] = {
        // Its initialisation writes to address 0 while the system's loader holds its lock.
        {examples + "/fixture_crash_on_load.dll",
         "fault in code without unwind information: Access violation at address 0x*. Write of address (nil)"},
        // The workers here know only the Zoo.
        {examples + "/val_long_example.dll",
         "Candidate library \"" + examples +
             "/val_long_example.dll\" refused: candidate 1 (*) names the unknown "
             "challenge \"ValLong\""},
    };
    TEngineSettings settings;
    settings.TimeLimitSeconds = 20;
    for (const auto& c : cases) {
        // The list is replaced for each case, so a failure can only come from the one library
        // named.
        settings.Libraries = {c.Library};
        const std::string failure = TryCandidateLibraries(settings);
        EXPECT_TRUE(MatchesPattern(failure, c.Failure)) << failure;
    }
}

}  // namespace

// The test program is its own workers' program too.
int main(int argc, char** argv)
{
    // This must come before the test setup: a worker serves its run and returns without running
    // tests. The fixture never runs there, so the Zoo is registered here. RunWorker gets only the
    // arguments after the switch.
    if (argc > 1 && std::strcmp(argv[1], kWorkerSwitch) == 0) {
        InitializeFramework();
        RegisterZoo();
        return RunWorker(std::vector<std::string>(argv + 2, argv + argc));
    }
    testing::InitGoogleTest(&argc, argv);
    InitializeFramework();
    return RUN_ALL_TESTS();
}
