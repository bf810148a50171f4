// How much a benchmark run was disturbed: samples of the system's and the processes' counters
// before and after the run, through a probe that tests replace, and the run's figures from two
// samples.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/SystemLoad.h"
#include "reports/ResultsModel.h"

struct TNoiseSample {
    std::vector<TProcessorTimes> Processors;
    TProcessFigures Program;  // this process
    // The process that runs the benchmarks: 0 for this one, -1 while there is none.
    int32_t BenchmarkPid = 0;
    TProcessFigures Benchmark;  // unknown when BenchmarkPid is 0 or -1
    // The clock of the processor the benchmarks last ran on.
    double ClockMHz = std::numeric_limits<double>::quiet_NaN();
};

class TNoiseProbe {
public:
    virtual ~TNoiseProbe() = default;
    // Reads the system's counters now; benchmarkPid as in TNoiseSample.
    virtual TNoiseSample Sample(int32_t benchmarkPid);
    // This program's nice value now (read before it raises its priority).
    virtual int32_t NiceValue();
};

// A probe that reads nothing: every run's disturbance stays unknown.
class TSilentNoiseProbe : public TNoiseProbe {
public:
    TNoiseSample Sample(int32_t benchmarkPid) override;
    int32_t NiceValue() override { return 0; }
};

// The figures of the run between the two samples; baseNice is this program's nice value before
// the request raised any priority. Nothing when the samples hold nothing.
std::optional<TResultsRunNoise> NoiseBetween(const TNoiseSample& before, const TNoiseSample& after, int32_t baseNice);

// The probe every manager made from now on gets; null: the system's, or the silent one when the
// environment variable DIZEZ_NO_NOISE_PROBE is set (for tests that run the program and compare
// its standard error).
void SetNoiseProbeFactory(std::function<std::unique_ptr<TNoiseProbe>()> factory);
std::unique_ptr<TNoiseProbe> MakeNoiseProbe();
