// The JSON results file of a results model: its writer and its reader. The layout is documented
// in docs/results-schema.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "reports/ResultsModel.h"

// A results file that cannot be read, or that is not a results file this program understands.
// The message names the file and the problem.
ZENTAK_DECLARE_EXCEPTION(EResultsFileError, EFileError);

// The schema number this program writes and the only one it reads.
inline constexpr int32_t kResultsSchema = 1;
// Larger files are refused before they are parsed.
inline constexpr std::size_t kMaxResultsFileSize = std::size_t{64} << 20;
// Deeper nesting of arrays and objects is refused while parsing; the format itself needs six.
inline constexpr int32_t kMaxResultsNesting = 64;

// "passed", "failed", "not validated".
const char* ValidationText(TResultsValidation Validation);

// The file's text: schema number kResultsSchema, two-blank indentation, a line end at the end.
// Each function's spread is written as the reports show it (SpreadCountingFailedRuns).
std::string ResultsToJson(const TResultsReport& Report);
// Writes the text through SaveFileAtomically: a failed save leaves any previous file intact.
void SaveResultsFile(const std::string& FileName, const TResultsReport& Report);

// Reads a results file's text. Anything that is not a results file of schema kResultsSchema
// (not JSON, nested too deeply, another schema, a missing field or one of the wrong type, run
// scores that do not match the benchmark count) raises EResultsFileError naming FileName.
TResultsReport ResultsFromJson(const std::string& Text, const std::string& FileName);
// The file's text, at most kMaxResultsFileSize bytes; a file that cannot be read or is larger
// raises EResultsFileError with the reason.
std::string ReadResultsText(const std::string& FileName);
// Reads the file's text as above and then the text as ResultsFromJson does.
TResultsReport ReadResultsFile(const std::string& FileName);

// The number of benchmark runs over all functions of the report.
std::size_t CountRuns(const TResultsReport& Report);
