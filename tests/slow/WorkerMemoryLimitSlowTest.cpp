// Benchmarks in a worker get the same memory limit as validation: a leaking candidate's
// benchmark fails with the message that names the limit, and the routines after it (in the
// worker that replaced the benchmark worker) get their totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/MemoryLimit.h"
#include "fixtures/DizEZRuns.h"

TEST(WorkerMemoryLimitSlowTest, ALeakingBenchmarkFailsAloneWithTheLimitNamed)
{
    if (!MemoryLimitsSupported())
        GTEST_SKIP() << "no memory limits in sanitizer builds";
    const std::string library = std::string(ZENTAK_FIXTURES_DIR) + "/fixture_leaky_ext.so";
    const TChildRun run = RunDizEZ({"-l", library, "-m", "256", "-b", "TZentakChallengeValExt", "-r"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    const std::vector<std::string> leaky = {"ValExt_LKY_GEN_1_a", "ValExt_LKY_GEN_2_a", "ValExt_LKY_GEN_3_a"};
    const std::vector<std::string> correct = {"ValExt_PVL_GEN_8_a", "ValExt_LKY_GEN_4_a"};
    for (const std::string& name : leaky) {
        SCOPED_TRACE(name);
        auto at = std::find(lines.begin(), lines.end(), "Benchmarking ValExt." + name);
        ASSERT_NE(at, lines.end()) << run.Out;
        const auto message =
            std::find_if(at + 1, lines.end(), [](const std::string& line) { return line.rfind("Running", 0) != 0; });
        ASSERT_NE(message, lines.end());
        EXPECT_EQ(*message, "Worker process ended in benchmark 1: out of memory (limit 256 MB per worker)");
    }
    std::vector<std::string> names = leaky;
    names.insert(names.end(), correct.begin(), correct.end());
    const auto rows = ReportRows(run.Out, "ValExt", names);
    for (const std::string& name : leaky) {
        ASSERT_EQ(rows.count(name), 1u) << run.Out;
        EXPECT_EQ(rows.at(name).back(), "4294967295") << name;
    }
    for (const std::string& name : correct) {
        ASSERT_EQ(rows.count(name), 1u) << run.Out;
        EXPECT_NE(rows.at(name).back(), "4294967295") << name;
        EXPECT_GT(std::stod(rows.at(name).back()), 0.0) << name;
    }
}
