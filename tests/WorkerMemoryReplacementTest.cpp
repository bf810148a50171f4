// Leaks that stay within the margin in every unit still add up in a reused worker: the worker is
// replaced once its units have left more than the margin behind, so a later routine that needs
// memory for a moment is not blamed for what the earlier one kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "candidates/ValPVLUnit.h"
#include "challenges/ValValidationKit.h"
#include "engine/MemoryLimit.h"
#include "engine/WorkerRunSource.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "support/TestChallenge.h"
#include "support/WorkerSupport.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
void* volatile Kept;

// 40 MiB a call, never freed: under the 64 MiB margin in each unit of one call.
int32_t KeepsFortyMegabytes(const char* S, int32_t& Code)
{
    Kept = std::malloc(40 * kMiB);
    return ValLong_PVL_GEN_8_a(S, Code);
}
// 50 MiB for the length of a call, given back before it returns.
int32_t BorrowsFiftyMegabytes(const char* S, int32_t& Code)
{
    void* block = std::malloc(50 * kMiB);
    Kept = block;
    std::free(block);
    return ValLong_PVL_GEN_8_a(S, Code);
}

bool OneCall(TCodePointer address, TZentakChallengeCallback& callback)
{
    TValLongChecker check(address, callback);
    check.CheckCall("12", 12, 0);
    return check.Verdict();
}

class TMemoryChallenge : public TTestChallenge {
public:
    TMemoryChallenge() : TTestChallenge("Memory", {}, {&OneCall, &OneCall, &OneCall}, "TMemoryChallenge") {}
};

void RegisterTestChallenge()
{
    TZentakChallenge* challenge = RegisterChallenge(&CreateChallenge<TMemoryChallenge>);
    challenge->RegisterFunction(
        MakeChallengeFunction("Keeps", "", reinterpret_cast<TCodePointer>(&KeepsFortyMegabytes), 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("Borrows", "", reinterpret_cast<TCodePointer>(&BorrowsFiftyMegabytes), 0, 2));
}

const bool kWorkerSetup = AddWorkerSetup(&RegisterTestChallenge);

TEST(WorkerMemoryReplacementTest, ARoutineAfterSmallLeaksThatAddUpIsNotBlamed)
{
    if (!MemoryLimitsSupported())
        GTEST_SKIP() << "no memory limits in sanitizer builds";
    RegisterTestChallenge();
    TZentakChallenge* challenge = GetChallenges()[0];
    TEngineSettings settings;
    settings.Jobs = 1;
    // Three units of the first routine keep 120 MiB; with them the second one's 50 MiB would
    // not fit.
    settings.MemoryLimitMB = 160;
    TZentakChallengeManager manager;
    manager.SetRunSource(std::make_unique<TWorkerRunSource>(settings));
    std::vector<std::string> lines;
    manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { lines.push_back(text); };
    manager.ValidateFunctions(challenge, {challenge->GetFunctions(0), challenge->GetFunctions(1)});
    EXPECT_EQ(challenge->GetFunctions(0)->ValidationStatus, vsPassed) << testing::PrintToString(lines);
    EXPECT_EQ(challenge->GetFunctions(1)->ValidationStatus, vsPassed) << testing::PrintToString(lines);
    EXPECT_EQ(CountChildProcesses(), 0);
    ReleaseChallenges();
}

}  // namespace
