// The findings of an extended validation gathered for the reports: counted per kind and per
// group within the kind, the distinct shrunk texts of each group smallest first, at most five of
// them kept, and the lines that print them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/ResultsModel.h"

// The contest's exact-only rule for negative values, broken where the value is otherwise right:
// the last kind, counted apart from the others (FormatFindingsSummary).
inline constexpr const char* kInexactNegativeKind =
    "inexact negative value (the contest's comparison accepts a negative value only when exact)";

// The kinds in the order in which one is chosen where several apply.
inline const char* const kFindingKinds[] = {"reads outside the text",
                                            "fault",
                                            "wrong error position",
                                            "accepts an out-of-range value",
                                            "overflow where the value is in range",
                                            "value beyond the allowance",
                                            kInexactNegativeKind};
inline constexpr int32_t kFindingsKeptPerGroup = 5;
// The groups printed per kind, the largest; the others are counted.
inline constexpr size_t kFindingGroupsShown = 12;

// Counts every finding (one per failing text) under its kind and its group; keeps per group the
// distinct shrunk texts, shortest first, then bytewise (the null text first), at most
// kFindingsKeptPerGroup. A finding with neither text nor value (its kind and group alone) only
// counts.
TResultsExtendedValidation SummarizeFindings(const std::vector<TResultsFinding>& findings, uint64_t texts,
                                             uint64_t seed);

// The lines that print one kind: "value beyond the allowance (434 texts)", then for each of its
// largest kFindingGroupsShown groups "  negative, normal, 1-19 digits (400 texts)" and the
// finding line of its smallest text, then "  and 3 more groups" where there are more.
std::vector<std::string> FormatFindingsOfKind(const TResultsExtendedValidation& extended, const std::string& kind);

// "Val('214748364888') returned Value 88 Code 0; expected Code 10 or 11", "Val(nil) ..." for
// the null text; an exception, a read outside the text or the end of the worker stands in
// place of "returned ...". With the distance in units it ends " (2 units larger in magnitude
// than the expected value)", or "smaller". A digit run longer than
// kLongestShownRun shows its first and last 20 digits around "...(N digits)...", control bytes
// and bytes from 127 up and the backslash as \xNN; the results file holds the whole text.
inline constexpr size_t kLongestShownRun = 60;
std::string FormatFindingLine(const TResultsFinding& finding);
// The number of findings that count against a routine: all but the inexact negative values.
uint64_t CountedFindings(const TResultsExtendedValidation& extended);
// "ValLong_PVL_GEN_8_a: 3 findings in 2 kinds over 10000000 texts", then, where there are any,
// " and 12 inexact negative values": those are neither findings nor a kind of this count.
std::string FormatFindingsSummary(const std::string& function, const TResultsExtendedValidation& extended);
