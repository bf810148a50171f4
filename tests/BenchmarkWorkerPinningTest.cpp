// Benchmarks in a worker process: the manager measures the worker (the probe is asked about its
// process once it exists), the worker runs on one processor of the affinity mask, the same one
// for every worker of the invocation, and -rj names it.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/ZentakConsoleUnit.h"
#include "framework/RunNoise.h"
#include "support/ConsoleWalk.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "support/WorkerSupport.h"

namespace {

double SmallBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    return 1.0;
}

class TPinnedChallenge : public TTestChallenge {
public:
    TPinnedChallenge() : TTestChallenge("Pinned", {&SmallBenchmark}, {}, "TPinnedChallenge") { Add("Only"); }
};

void RegisterTestChallenge()
{
    RegisterChallenge(&CreateChallenge<TPinnedChallenge>);
}

const bool kWorkerSetup = AddWorkerSetup(&RegisterTestChallenge);

// What the manager asked about: the process of each sample and the processors it may run on.
struct TAsked {
    int32_t Pid;
    int Processors;  // in its affinity mask; 0 when it has none (no process yet)
    int First;  // the lowest of them
};
std::vector<TAsked> Asked;

class TRecordingProbe : public TSilentNoiseProbe {
public:
    TNoiseSample Sample(int32_t benchmarkPid) override
    {
        TAsked asked{benchmarkPid, 0, -1};
        cpu_set_t set;
        CPU_ZERO(&set);
        if (benchmarkPid > 0 && sched_getaffinity(benchmarkPid, sizeof set, &set) == 0) {
            asked.Processors = CPU_COUNT(&set);
            for (size_t i = CPU_SETSIZE; i-- > 0;)
                if (CPU_ISSET(i, &set))
                    asked.First = static_cast<int>(i);
        }
        Asked.push_back(asked);
        return TSilentNoiseProbe::Sample(benchmarkPid);
    }
};

TEST(BenchmarkWorkerPinningTest, TheWorkerIsMeasuredAndPinnedToOneProcessorForTheInvocation)
{
    RegisterTestChallenge();
    const TTempFolder scratch{"dizez_pinning"};
    const std::string file = scratch / "results.json";
    Asked.clear();
    SetNoiseProbeFactory([] { return std::make_unique<TRecordingProbe>(); });
    const TConsoleWalk walk = WalkConsole({"-j", "1", "-b", "TPinnedChallenge", "-b", "TPinnedChallenge", "-rj", file});
    SetNoiseProbeFactory([] { return std::make_unique<TSilentNoiseProbe>(); });
    ReleaseChallenges();
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;

    // Per -b: before its one run there is no worker yet; after it, the worker's process.
    ASSERT_EQ(Asked.size(), 4u);
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    std::set<int> processors;
    for (size_t i = 0; i < Asked.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 0) {
            EXPECT_EQ(Asked[i].Pid, -1);
            continue;
        }
        EXPECT_GT(Asked[i].Pid, 0);
        EXPECT_NE(Asked[i].Pid, getpid());
        EXPECT_EQ(Asked[i].Processors, 1);
        ASSERT_GE(Asked[i].First, 0);
        EXPECT_TRUE(CPU_ISSET(static_cast<size_t>(Asked[i].First), &own));
        processors.insert(Asked[i].First);
    }
    // Each -b starts its own worker; both run on the processor chosen once.
    EXPECT_NE(Asked[1].Pid, Asked[3].Pid);
    ASSERT_EQ(processors.size(), 1u);

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json json = nlohmann::json::parse(text.str());
    EXPECT_EQ(json["machine"]["benchmarkProcessor"], *processors.begin());
}

}  // namespace
