// What a session validated and benchmarked, per challenge and per function: the function's
// identity, its verdict with the failing validator and that validator's messages, and every
// benchmark run as an explicit state. The challenge manager keeps one of these as the runs
// finish, a results file reads into one, and every report, chart and comparison reads one.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TResultsMachine {
    std::string CPU;  // the whole processor line, clock included
    uint32_t Processors = 0;  // in the affinity mask
    double ClockMHz = 0.0;
    std::string OS;
    std::string Compiler;
    std::string CompileFlags;
    std::string ProgramVersion;
    // The processor the benchmark worker was pinned to; -1 when it was not.
    int32_t BenchmarkProcessor = -1;
};

// What disturbed one benchmark run, as far as the system shows it; NaN or -1 where it does not.
struct TResultsRunNoise {
    // Processors that other programs kept busy on average over the run: the busy time of every
    // processor less this program's and its benchmark worker's own, over the run's length.
    double BusyProcessors = std::numeric_limits<double>::quiet_NaN();
    // Of all the processors' time over the run (not written to results files: the machine's
    // processor count stands there).
    uint32_t Processors = 0;
    // Share of the processors' time a hypervisor took for other guests, in percent.
    double StealPercent = std::numeric_limits<double>::quiet_NaN();
    // Of the process that ran the benchmarks.
    int64_t InvoluntarySwitches = -1;
    int64_t Migrations = -1;
    // Whether that process ran at a raised priority; unknown when it could not be read.
    std::optional<bool> PriorityRaised;
    // The clock of the processor it ran on at the end of the run, where the system shows it.
    double ClockMHz = std::numeric_limits<double>::quiet_NaN();
};

enum class TResultsValidation : uint8_t { Passed, Failed, NotValidated };

// A run enters the model when it has finished, one way or the other. A run cut off by an
// exception that ended its request never finished: it is not in the model, so it never shows
// in a report, a chart or a file.
enum class TRunState : uint8_t { Finished, Failed };

struct TResultsRun {
    TRunState State = TRunState::Finished;
    // One score per benchmark, in benchmark order; NaN for the failing one and those after it.
    std::vector<double> SubResults;
    // Finished: the sum of the scores; failed: NaN.
    double Total = std::numeric_limits<double>::quiet_NaN();
    // The run's place among all runs of the model in the order they ran, so that rows of
    // several functions keep that order among equal totals.
    uint32_t Order = 0;
    // Where the run's disturbance was measured.
    std::optional<TResultsRunNoise> Noise;

    bool Failed() const { return State == TRunState::Failed; }
};

// One text on which a routine and the exact model of its challenge disagree, shrunk to a
// smallest text that still fails the same way.
struct TResultsFinding {
    std::string Kind;  // "fault", "wrong error position", ... (the model's kind names)
    std::string Text;
    // What the routine returned, as the finding prints it (the value in the validators' format);
    // empty for a fault.
    std::string Value;
    int32_t Code = 0;
    // What the rules allow: "Code 10 or 11", "Value 2147483647 Code 0"; for a fault, how it ended.
    std::string Expected;
    // The routine was given the null pointer; Text is then empty.
    bool NullText = false;
    // Where only the value is wrong and the rules fix one extended value: how many units in the
    // last place the returned value lies from it, positive where it is larger in magnitude.
    std::optional<int64_t> Ulps = std::nullopt;
    // The text's group within its kind ("negative, normal, 1-19 digits, exponent 10-99"): texts
    // of one group share a likely cause. Empty in files written before groups.
    std::string Group = std::string();
};

// The number of findings of one group within one kind.
struct TResultsGroupCount {
    std::string Kind;
    std::string Group;
    uint64_t Count = 0;
};

// The extended validation of one function: how many generated texts from which seed, the
// findings per kind and per group, and at most five distinct findings of each group.
struct TResultsExtendedValidation {
    uint64_t Texts = 0;
    uint64_t Seed = 0;
    // Kind name and number of findings, in the order of the kinds.
    std::vector<std::pair<std::string, uint64_t>> Counts;
    // In the order of the kinds, within a kind the largest group first (then by name); empty in
    // files written before groups.
    std::vector<TResultsGroupCount> Groups;
    // In the order of Groups, within a group smallest first.
    std::vector<TResultsFinding> Findings;
};

// A function's place among the functions of its challenge, over its successful runs.
struct TResultsRanking {
    // "1", "=2"; empty for an unranked function, with the reason in Unranked.
    std::string Rank;
    std::string Unranked;
    uint32_t Runs = 0;  // successful ones
    double Mean = std::numeric_limits<double>::quiet_NaN();
    // The interval of the totals and the level it reached (0 .. 1); NaN when unranked.
    double IntervalLow = std::numeric_limits<double>::quiet_NaN();
    double IntervalHigh = std::numeric_limits<double>::quiet_NaN();
    double IntervalLevel = std::numeric_limits<double>::quiet_NaN();
    // Mean / the reference routine's mean; NaN when unranked or without the reference's runs.
    double RatioToReference = std::numeric_limits<double>::quiet_NaN();
};

struct TResultsFunction {
    std::string Name;
    std::string Author;
    std::string Category;
    uint32_t Alignment = 0;  // the entry point's address modulo 16
    TResultsValidation Validation = TResultsValidation::NotValidated;
    // When validation failed: the failing validator, counted from 1, and the messages it sent.
    int32_t FailedValidator = 0;
    std::vector<std::string> Messages;
    // Finished and failed runs: what every report, file and statistic reads.
    std::vector<TResultsRun> Runs;
    // Runs of a benchmark request made before its first run and not finished (yet, or ever, when
    // the request was stopped): shown by the results list as empty rows, skipped by the rest;
    // never written to a file.
    std::vector<TResultsRun> UnfinishedRuns;
    // Only once an extended validation of the function has run.
    std::optional<TResultsExtendedValidation> ExtendedValidation;
    // Only for a function with runs, once its challenge was ranked (RankFunctions).
    std::optional<TResultsRanking> Ranking;
};

struct TResultsChallenge {
    std::string Name;
    std::string ClassName;
    std::string Version;
    int32_t BenchmarkCount = 0;  // the number of scores of every run
    std::vector<TResultsFunction> Functions;
};

struct TResultsReport {
    std::string Generated;  // ISO 8601 UTC, "2024-05-01T12:34:56Z"
    TResultsMachine Machine;
    std::vector<TResultsChallenge> Challenges;
};
