// Probes that stand for the system's counters: each sample moves the machine on by 100 clock
// ticks per processor, in which other programs keep a given number of processors busy and the
// benchmarks (this process) one more.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "framework/RunNoise.h"

class TScriptedNoiseProbe : public TNoiseProbe {
public:
    TScriptedNoiseProbe(uint32_t processors, double otherBusy, uint64_t stealPerProcessor = 0,
                        int64_t switchesPerStep = 0)
        : FProcessors(processors), FOtherBusy(otherBusy), FSteal(stealPerProcessor), FSwitches(switchesPerStep)
    {}

    TNoiseSample Sample(int32_t benchmarkPid) override
    {
        TNoiseSample sample;
        for (uint32_t i = 0; i < FProcessors; ++i) {
            TProcessorTimes times;
            times.Number = static_cast<int32_t>(i);
            // Processor 0 runs the benchmarks; the others' load fills 1, 2, ... in turn.
            const double share = i == 0 ? 1.0 : std::clamp(FOtherBusy - static_cast<double>(i - 1), 0.0, 1.0);
            times.Busy = FSteps * static_cast<uint64_t>(share * (100.0 - static_cast<double>(FSteal)));
            times.Steal = FSteps * FSteal;
            times.Idle = FSteps * 100 - times.Busy - times.Steal;
            sample.Processors.push_back(times);
        }
        sample.Program.Known = true;
        sample.Program.ProcessorTicks = FSteps * (100 - FSteal);
        sample.Program.InvoluntarySwitches = static_cast<int64_t>(FSteps) * FSwitches;
        sample.Program.Migrations = 0;
        sample.Program.Nice = -5;
        sample.Program.Processor = 0;
        sample.BenchmarkPid = benchmarkPid;
        sample.ClockMHz = 2400.0;
        ++FSteps;
        return sample;
    }
    int32_t NiceValue() override { return 0; }

private:
    uint32_t FProcessors;
    double FOtherBusy;
    uint64_t FSteal;
    int64_t FSwitches;
    uint64_t FSteps = 0;
};

// Gives every manager made while it lives a scripted probe; the silent one again after.
class TScriptedNoiseScope {
public:
    TScriptedNoiseScope(uint32_t processors, double otherBusy, uint64_t steal = 0, int64_t switches = 0)
    {
        SetNoiseProbeFactory(
            [=] { return std::make_unique<TScriptedNoiseProbe>(processors, otherBusy, steal, switches); });
    }
    ~TScriptedNoiseScope()
    {
        SetNoiseProbeFactory([] { return std::make_unique<TSilentNoiseProbe>(); });
    }
    TScriptedNoiseScope(const TScriptedNoiseScope&) = delete;
    TScriptedNoiseScope& operator=(const TScriptedNoiseScope&) = delete;
};
