// A small challenge for manager, report and console tests: its benchmarks and validators are
// given at construction, so a test states exactly what each run returns or sends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/ZentakChallengeUnit.h"
#include "sysinfo/SystemInfoUnit.h"

class TTestChallenge : public TZentakChallenge {
public:
    TTestChallenge(std::string name, std::vector<TBenchmarkFunction> benchmarks,
                   std::vector<TValidatorFunction> validators, std::string className = "TTestChallenge")
        : FName(std::move(name)), FClassName(std::move(className))
    {
        for (TBenchmarkFunction b : benchmarks)
            AddBenchmark(b);
        for (TValidatorFunction v : validators)
            AddValidator(v);
    }

    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return FName; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "1.2"; }
    std::string ClassName() const override { return FClassName; }

    // Registers a function whose entry point is the given number (never called by the test
    // benchmarks and validators; only its low bits matter, for the alignment column).
    TZentakChallengeFunction* Add(const std::string& name, uintptr_t address = 0x1000)
    {
        return RegisterFunction(MakeChallengeFunction(name, "", reinterpret_cast<TCodePointer>(address), 0, 2));
    }

private:
    std::string FName;
    std::string FClassName;
};

// A counter that moves 1 tick per reading at 4000 ticks per second: the settle wait then costs
// 1000 readings instead of a quarter second, and tests can count them.
struct TFastCounter {
    static inline int64_t Now = 0;
    static inline int64_t Reads = 0;
    static int64_t Frequency() { return 4000; }
    static int64_t Counter()
    {
        ++Reads;
        return ++Now;
    }
};

// The machine description table of every report as the plain writer lays out its two columns,
// with the given "Generated on:" text.
inline std::string MachineDescriptionTable(const std::string& generatedOn)
{
    const std::pair<std::string, std::string> rows[] = {
        {"Compiler:", GetCompilerName()}, {"Compile flags:", GetCompileFlags()}, {"CPU:", GetCPUDescription()},
        {"Generated on:", generatedOn},   {"Windows:", GetWindowsVersion()},     {"Version:", GetProgramVersion()},
    };
    size_t w0 = 0;
    size_t w1 = 0;
    for (const auto& [a, b] : rows) {
        w0 = std::max(w0, a.size());
        w1 = std::max(w1, b.size());
    }
    std::string text;
    for (const auto& [a, b] : rows)
        text += a + std::string(w0 - a.size() + 1, ' ') + b + std::string(w1 - b.size() + 1, ' ') + "\r\n";
    return text + "\r\n";
}
