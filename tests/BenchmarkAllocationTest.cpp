// Between two timed runs of a benchmark request the manager allocates nothing: the records,
// the model's runs and the status texts are all made before the first run. Every allocation of
// this test program is counted by its own operator new.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "framework/RunNoise.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "support/TestChallenge.h"

namespace {

std::atomic<uint64_t> Allocations{0};

// Out of line, so that the compiler does not pair a new expression with free itself.
[[gnu::noinline]] void Release(void* p) noexcept
{
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size)
{
    ++Allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}

namespace {

double Ten(TCodePointer, TZentakChallengeCallback&)
{
    return 10.0;
}

// Notes the allocation count as each timed run begins and ends, into room of its own.
class TCountingSource : public TRunSource {
public:
    double RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                        TZentakChallengeCallback& callback) override
    {
        Begun[Runs] = Allocations.load();
        const double score = TRunSource::RunBenchmark(challenge, function, index, callback);
        Ended[Runs] = Allocations.load();
        ++Runs;
        return score;
    }
    std::array<uint64_t, 64> Begun{};
    std::array<uint64_t, 64> Ended{};
    size_t Runs = 0;
};

TEST(BenchmarkAllocationTest, NothingIsAllocatedBetweenTimedRuns)
{
    SetNoiseProbeFactory([] { return std::make_unique<TSilentNoiseProbe>(); });
    TTestChallenge challenge("Bench", {&Ten, &Ten, &Ten}, {});
    TZentakChallengeFunction* f = challenge.Add("F");
    TZentakChallengeFunction* g = challenge.Add("G");
    TZentakChallengeFunction* h = challenge.Add("H");
    TZentakChallengeManager manager;
    auto source = std::make_unique<TCountingSource>();
    TCountingSource* counting = source.get();
    manager.SetRunSource(std::move(source));
    // A second request too, so that the model's entries already hold runs.
    for (int request = 0; request < 2; ++request) {
        counting->Runs = 0;
        manager.BenchmarkFunctions(&challenge, {f, g, h});
        ASSERT_EQ(counting->Runs, 9u);
        for (size_t i = 1; i < counting->Runs; ++i)
            EXPECT_EQ(counting->Begun[i] - counting->Ended[i - 1], 0u)
                << "before run " << i << " of request " << request;
    }
    // The runs did enter the model.
    ASSERT_NE(manager.FunctionResults(&challenge, g), nullptr);
    EXPECT_EQ(manager.FunctionResults(&challenge, g)->Runs.size(), 2u);
    EXPECT_EQ(manager.FunctionResults(&challenge, g)->Runs[1].Total, 30.0);
}

}  // namespace
