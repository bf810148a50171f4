// The JSON results file: a model of everything a session validated and benchmarked, its
// writer and its reader. The layout is documented in docs/results-schema.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

// A results file that cannot be read, or that is not a results file this program understands.
// The message names the file and the problem.
ZENTAK_DECLARE_EXCEPTION(EResultsFileError, EFileError);

// The schema number this program writes and the only one it reads.
inline constexpr int32_t kResultsSchema = 1;
// Larger files are refused before they are parsed.
inline constexpr std::size_t kMaxResultsFileSize = std::size_t{64} << 20;
// Deeper nesting of arrays and objects is refused while parsing; the format itself needs six.
inline constexpr int32_t kMaxResultsNesting = 64;

struct TResultsMachine {
    std::string CPU;  // the whole processor line, clock included
    uint32_t Processors = 0;  // in the affinity mask
    double ClockMHz = 0.0;
    std::string OS;
    std::string Compiler;
    std::string CompileFlags;
    std::string ProgramVersion;
};

enum class TResultsValidation : uint8_t { Passed, Failed, NotValidated };

// One benchmark run. A failed run has Failed set and a NaN total; a score that was not
// obtained (the failing benchmark and those after it) is NaN.
struct TResultsRun {
    std::vector<double> SubResults;
    double Total = 0.0;
    bool Failed = false;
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
    std::vector<TResultsRun> Runs;
    double Spread = 0.0;  // (largest deviation from the mean) / mean of the totals; NaN: none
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

// "passed", "failed", "not validated".
const char* ValidationText(TResultsValidation Validation);

// The file's text: schema number kResultsSchema, two-blank indentation, a line end at the end.
std::string ResultsToJson(const TResultsReport& Report);
// Writes the text through SaveFileAtomically: a failed save leaves any previous file intact.
void SaveResultsFile(const std::string& FileName, const TResultsReport& Report);

// Reads a results file's text. Anything that is not a results file of schema kResultsSchema
// (not JSON, nested too deeply, another schema, a missing field or one of the wrong type, run
// scores that do not match the benchmark count) raises EResultsFileError naming FileName.
TResultsReport ResultsFromJson(const std::string& Text, const std::string& FileName);
// Reads the file (at most kMaxResultsFileSize bytes) and then its text as above; a file that
// cannot be read raises EResultsFileError with the system's reason.
TResultsReport ReadResultsFile(const std::string& FileName);

// The number of benchmark runs over all functions of the report.
std::size_t CountRuns(const TResultsReport& Report);
