// The workers' memory limit through the real DizEZ: candidates of a library that leak on every
// call (writing through the null block once it is refused, or not) and one that asks for more
// than the limit at once fail alone, with one message naming the limit; the routine after them
// and the compiled-in ones pass; no worker is left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/MemoryLimit.h"
#include "fixtures/DizEZRuns.h"
#include "support/TempFolder.h"
#include "support/TextPattern.h"

namespace {

// Processes whose command line names the library: workers that outlived their program.
int LeftWorkers(const std::string& library)
{
    int count = 0;
    DIR* processes = opendir("/proc");
    while (dirent* entry = processes ? readdir(processes) : nullptr) {
        std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find(library) != std::string::npos)
            ++count;
    }
    if (processes)
        closedir(processes);
    return count;
}

struct TExpected {
    const char* Function;
    // The one message, a "*" for any text; empty for a function that passes.
    const char* Message;
};

class WorkerMemoryLimitTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!MemoryLimitsSupported())
            GTEST_SKIP() << "no memory limits in sanitizer builds";
        std::filesystem::copy_file(std::string(ZENTAK_FIXTURES_DIR) + "/fixture_leaky_ext.so", Library);
    }

    // Runs DizEZ with the leaky library (a copy of its own, so that its workers are told apart
    // from those of other tests) before the arguments.
    void ExpectVerdicts(const std::vector<std::string>& arguments, const std::vector<TExpected>& expected)
    {
        std::vector<std::string> all = {"-l", Library};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const TChildRun run = RunDizEZ(all);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        const TValidation validation = ParseValidation(run.Out);
        for (const TExpected& e : expected) {
            SCOPED_TRACE(e.Function);
            const auto at = validation.Verdicts.find(e.Function);
            ASSERT_NE(at, validation.Verdicts.end()) << run.Out;
            const TVerdict& verdict = at->second;
            if (*e.Message == '\0') {
                EXPECT_EQ(verdict.Last, "Validation passed") << testing::PrintToString(verdict.Messages);
                continue;
            }
            ASSERT_EQ(verdict.Messages.size(), 1u) << testing::PrintToString(verdict.Messages);
            EXPECT_TRUE(MatchesPattern(verdict.Messages[0], e.Message)) << verdict.Messages[0];
            EXPECT_TRUE(MatchesPattern(verdict.Last, "Validation * failed :(")) << verdict.Last;
        }
        EXPECT_EQ(LeftWorkers(Library), 0);
    }

    const TTempFolder Folder{"dizez-leaky"};
    const std::string Library = Folder / "leaky.so";
};

// Under 64 MB every leak reaches the limit before its unit ends; with one worker the routine
// after the leaky ones runs in the worker that replaced theirs.
TEST_F(WorkerMemoryLimitTest, LeakingCandidatesReachTheLimitAndFailAlone)
{
    const std::vector<TExpected> expected = {
        {"ValExt_PVL_GEN_8_a", ""},
        {"ValExt_LKY_GEN_1_a", "Worker process ended in validator *: out of memory (limit 64 MB per worker)"},
        {"ValExt_LKY_GEN_2_a", "Worker process ended in validator *: out of memory (limit 64 MB per worker)"},
        {"ValExt_LKY_GEN_3_a", "Worker process ended in validator 1: out of memory (limit 64 MB per worker)"},
        {"ValExt_LKY_GEN_4_a", ""},
    };
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        ExpectVerdicts({"-m", "64", "-j", jobs, "-v", "TZentakChallengeValExt"}, expected);
    }
}

// Under 256 MB a leak of about 80 MB in one validator does not reach the limit; the unit that
// grew that much is blamed all the same, and correct routines pass.
TEST_F(WorkerMemoryLimitTest, AUnitThatGrowsTooMuchIsBlamedBeforeTheLimit)
{
    ExpectVerdicts(
        {"-m", "256", "-j", "1", "-v", "TZentakChallengeValExt"},
        {
            {"ValExt_PVL_GEN_8_a", ""},
            {"ValExt_PVL_IA32_8_a", ""},
            {"ValExt_LKY_GEN_1_a",
             "Worker process ended in validator *: out of memory: it grew by * MB in one unit (limit 256 "
             "MB per worker)"},
            {"ValExt_LKY_GEN_2_a",
             "Worker process ended in validator *: out of memory: it grew by * MB in one unit (limit 256 "
             "MB per worker)"},
            {"ValExt_LKY_GEN_3_a", "Worker process ended in validator 1: out of memory (limit 256 MB per worker)"},
            {"ValExt_LKY_GEN_4_a", ""},
        });
}

}  // namespace
