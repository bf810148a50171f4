// The findings of an extended validation gathered for the reports: counted per kind, the
// distinct shrunk texts of each kind smallest first, at most five of them kept, and the lines
// that print them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/ResultsModel.h"

// The kinds in the order in which one is chosen where several apply.
inline const char* const kFindingKinds[] = {"reads outside the text",
                                            "fault",
                                            "wrong error position",
                                            "accepts an out-of-range value",
                                            "overflow where the value is in range",
                                            "value beyond the allowance"};
inline constexpr int32_t kFindingsKeptPerKind = 5;

// Counts every finding (one per failing text) under its kind; keeps per kind the distinct
// shrunk texts, shortest first, then bytewise (the null text first), at most
// kFindingsKeptPerKind. A finding with neither text nor value (its kind alone) only counts.
TResultsExtendedValidation SummarizeFindings(const std::vector<TResultsFinding>& findings, uint64_t texts,
                                             uint64_t seed);

// "Val('214748364888') returned Value 88 Code 0; expected Code 10 or 11", "Val(nil) ..." for
// the null text; an exception, a read outside the text or the end of the worker stands in
// place of "returned ...". A digit run longer than
// kLongestShownRun shows its first and last 20 digits around "...(N digits)...", control bytes
// and bytes from 127 up and the backslash as \xNN; the results file holds the whole text.
inline constexpr size_t kLongestShownRun = 60;
std::string FormatFindingLine(const TResultsFinding& finding);
// "ValLong_PVL_GEN_8_a: 3 findings in 2 kinds over 10000000 texts"
std::string FormatFindingsSummary(const std::string& function, const TResultsExtendedValidation& extended);
