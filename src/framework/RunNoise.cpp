/*
 * Works out how much other activity disturbed a benchmark run. A probe samples the counters before
 * and after the run, and NoiseBetween subtracts one sample from the other, taking off the time the
 * program and its benchmark process used themselves. Counters that are unknown or went backwards
 * are left out or reported as -1. MakeNoiseProbe picks the probe from a replaceable factory, the
 * environment or the default.
 */
#include "framework/RunNoise.h"

#include <cstdlib>
#include <utility>

namespace {

// Being local to the function, the static is built on first use, so a factory can be set at any
// point of program start.
std::function<std::unique_ptr<TNoiseProbe>()>& Factory()
{
    static std::function<std::unique_ptr<TNoiseProbe>()> factory;
    return factory;
}

// The counter's growth from before to after; -1 when either is unknown.
int64_t Growth(int64_t before, int64_t after)
{
    // 5 then 9 gives 4; -1 then 9, or 9 then 5, gives -1.
    return before >= 0 && after >= before ? after - before : -1;
}

}  // namespace

TNoiseSample TNoiseProbe::Sample(int32_t benchmarkPid)
{
    TNoiseSample sample;
    sample.Processors = ReadProcessorTimes();
    sample.Program = ReadProcessFigures(0);
    sample.BenchmarkPid = benchmarkPid;
    if (benchmarkPid > 0)
        sample.Benchmark = ReadProcessFigures(benchmarkPid);
    // With no benchmark process yet (-1) the runner is unknown, and the clock stays NaN.
    const TProcessFigures& runner = benchmarkPid == 0 ? sample.Program : sample.Benchmark;
    if (runner.Known)
        sample.ClockMHz = ProcessorClockMHz(runner.Processor);
    return sample;
}

int32_t TNoiseProbe::NiceValue()
{
    return OwnNiceValue();
}

TNoiseSample TSilentNoiseProbe::Sample(int32_t benchmarkPid)
{
    TNoiseSample sample;
    sample.BenchmarkPid = benchmarkPid;
    return sample;
}

std::optional<TResultsRunNoise> NoiseBetween(const TNoiseSample& before, const TNoiseSample& after, int32_t baseNice)
{
    if (after.Processors.empty() && !after.Program.Known)
        return std::nullopt;
    TResultsRunNoise noise;
    // The processor time this program and its benchmark process spent over the run; a benchmark
    // process that began during the run counts from nothing.
    uint64_t own = 0;
    if (before.Program.Known && after.Program.Known && after.Program.ProcessorTicks >= before.Program.ProcessorTicks)
        own += after.Program.ProcessorTicks - before.Program.ProcessorTicks;
    const bool sameRunner = before.BenchmarkPid == after.BenchmarkPid;
    const TProcessFigures none;
    const TProcessFigures& runnerBefore =
        after.BenchmarkPid == 0 ? before.Program : (sameRunner ? before.Benchmark : none);
    const TProcessFigures& runnerAfter = after.BenchmarkPid == 0 ? after.Program : after.Benchmark;
    // Only for a separate process: with pid 0 the runner is the program itself, whose ticks were
    // added above.
    if (after.BenchmarkPid > 0 && runnerAfter.Known && runnerAfter.ProcessorTicks >= runnerBefore.ProcessorTicks)
        own += runnerAfter.ProcessorTicks - runnerBefore.ProcessorTicks;

    // Processors matched by number: one that went on or off line during the run is left out.
    uint64_t busy = 0;
    uint64_t all = 0;
    uint64_t steal = 0;
    uint32_t processors = 0;
    for (const TProcessorTimes& a : after.Processors) {
        for (const TProcessorTimes& b : before.Processors) {
            // A counter that fell would wrap the unsigned sums, so that processor is skipped.
            if (b.Number != a.Number || a.All() < b.All() || a.Busy < b.Busy || a.Steal < b.Steal)
                continue;
            busy += a.Busy - b.Busy;
            all += a.All() - b.All();
            steal += a.Steal - b.Steal;
            ++processors;
            break;
        }
    }
    noise.Processors = processors;
    if (processors > 0 && all > 0) {
        // Four processors with 4000 ticks in all give a run of 1000 ticks. If 1500 were busy and
        // 1000 were our own, others kept 0.5 processors busy; 40 stolen ticks make 1 percent.
        const double length = static_cast<double>(all) / processors;  // the run's ticks
        const double others = static_cast<double>(busy) - static_cast<double>(own);
        // The counters are read one after another, so our own time can slightly exceed the busy
        // time; that counts as zero.
        noise.BusyProcessors = others > 0.0 ? others / length : 0.0;
        noise.StealPercent = 100.0 * static_cast<double>(steal) / static_cast<double>(all);
    }
    if (runnerAfter.Known) {
        // A process that began during the run has no earlier figures, so its whole counts belong
        // to the run.
        const bool counted = after.BenchmarkPid == 0 || sameRunner;
        noise.InvoluntarySwitches = counted ? Growth(runnerBefore.InvoluntarySwitches, runnerAfter.InvoluntarySwitches)
                                            : runnerAfter.InvoluntarySwitches;
        noise.Migrations = counted ? Growth(runnerBefore.Migrations, runnerAfter.Migrations) : runnerAfter.Migrations;
        // A lower nice value means a higher priority.
        noise.PriorityRaised = runnerAfter.Nice < baseNice;
    }
    noise.ClockMHz = after.ClockMHz;
    return noise;
}

void SetNoiseProbeFactory(std::function<std::unique_ptr<TNoiseProbe>()> factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<TNoiseProbe> MakeNoiseProbe()
{
    // A factory that is set takes precedence over the environment variable.
    if (Factory())
        return Factory()();
    if (std::getenv("DIZEZ_NO_NOISE_PROBE") != nullptr)
        return std::make_unique<TSilentNoiseProbe>();
    return std::make_unique<TNoiseProbe>();
}
