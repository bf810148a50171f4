// A validation verdict in the words of every output that shows one. Each output keeps its own
// words (the text reports shout a failure, the results file spells "not validated" out), but
// they stand in one table, one row per verdict.
#pragma once

#include <cstdint>

#include "reports/ResultsModel.h"

struct TVerdictWords {
    TResultsValidation Verdict;
    // The function record's ValidationStatus of the verdict (failed 0, passed 1, not validated 2).
    uint8_t Status;
    // The validation report's and the ranking report's cell.
    const char* Report;
    // The window's results list.
    const char* List;
    // The results file, and the verdict the results page shows ("passed" gains the machines).
    const char* Json;
    // The results page's class of the verdict cell.
    const char* PageClass;
};

inline constexpr TVerdictWords kVerdictWords[] = {
    {TResultsValidation::Failed, 0, "FAILED", "Failed", "failed", "failed"},
    {TResultsValidation::Passed, 1, "passed", "Passed", "passed", "passed"},
    {TResultsValidation::NotValidated, 2, "", "", "not validated", "notvalidated"},
};

constexpr const TVerdictWords& VerdictWords(TResultsValidation verdict)
{
    for (const TVerdictWords& words : kVerdictWords)
        if (words.Verdict == verdict)
            return words;
    return kVerdictWords[2];
}

// The row of a function record's status; an unknown status reads as not validated.
constexpr const TVerdictWords& VerdictWordsOfStatus(uint8_t status)
{
    for (const TVerdictWords& words : kVerdictWords)
        if (words.Status == status)
            return words;
    return kVerdictWords[2];
}
