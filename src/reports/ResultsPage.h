// One HTML page of results from many machines: every results file is one machine, and the page
// ranks each challenge's functions over all of them by their speed relative to the challenge's
// reference routine. Gathering (what the page says) and laying out (the HTML) are apart, so the
// figures can be checked without reading HTML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "reports/ResultsFile.h"

inline constexpr double kPageNoValue = std::numeric_limits<double>::quiet_NaN();

// Figures that newer writers add to a function and its runs (a ranking of its own machine, the
// disturbance of each run), as the results file reader found them. A file without them reads
// all the same; NaN, -1 or empty where a figure is absent.
struct TPageFunctionExtras {
    std::string Rank;  // "1", "=2"
    double IntervalLow = kPageNoValue;
    double IntervalHigh = kPageNoValue;
    double RatioToReference = kPageNoValue;
    // One per run of the function, in order; only for runs that carry any figure.
    std::vector<std::optional<TResultsRunNoise>> Runs;
};

// One results file: a machine of the page.
struct TPageSource {
    std::string FileName;
    TResultsReport Report;
};

// Reads a results file as -c does (the same checks and messages, EResultsFileError), the
// optional figures included; those of a wrong type are refused the same way.
TPageSource ReadPageSource(const std::string& FileName);
// The same from a file's text; FileName names it in messages and on the page.
TPageSource PageSourceFromJson(const std::string& Text, const std::string& FileName);

// ---- What the page says ----

// A function on one machine.
struct TPageCell {
    bool Present = false;  // the machine's file lists the function
    TResultsValidation Validation = TResultsValidation::NotValidated;
    size_t Runs = 0;
    size_t FailedRuns = 0;
    // Over the successful runs, as -c has them; NaN without any.
    double Mean = kPageNoValue;
    double Spread = kPageNoValue;
    bool Fastest = false;
    // Mean / the reference's mean on this machine; NaN where either has no successful run.
    double Ratio = kPageNoValue;
    // Why a function with successful runs is not compared on this machine; empty when it is.
    std::string Unranked;
    TPageFunctionExtras Extras;
    // The extended validation's summary line on this machine; empty without one.
    std::string Extended;
};

// A failed validation of a function on one machine.
struct TPageFailure {
    size_t Machine = 0;
    int32_t Validator = 0;  // counted from 1
    std::string Message;  // the validator's first; empty without any
};

struct TPageFunction {
    std::string Name;
    std::string Author;
    std::string Category;
    // Failed on some machine, else passed where it was validated, else not validated.
    TResultsValidation Verdict = TResultsValidation::NotValidated;
    size_t ValidatedOn = 0;
    // One per machine where it failed.
    std::vector<TPageFailure> Failures;
    size_t BenchmarkedOn = 0;  // machines with at least one run
    size_t ComparedOn = 0;  // machines where it and the reference have successful runs
    // Geometric mean of the ratios over those machines; NaN when there is none.
    double Speed = kPageNoValue;
    // "1", "=2" among the functions in the contest (not the reference, the baseline); empty
    // when unranked.
    std::string Rank;
    // Why it is unranked (overall or on some machines), and on which machines it is missing.
    std::vector<std::string> Notes;
    std::vector<TPageCell> Cells;  // one per machine
    bool IsReference = false;
    // Failed on some machine: out of the overall ranking, in the table of those that did not
    // pass. The reference stays in it as the baseline whatever its verdict.
    bool Disqualified = false;
};

struct TPageChallenge {
    std::string Name;
    std::string ReferenceName;  // empty when no function is the reference
    // The challenge's place in each machine's report; none where the file lacks it.
    std::vector<std::optional<size_t>> PerMachine;
    std::vector<TPageFunction> Functions;  // in the order they first appear
    std::vector<std::string> Notes;
};

// Machine i is source i.
struct TPageMachine {
    std::string Label;  // short, unique on the page
    bool Benchmarked = false;
};

struct TResultsPage {
    std::vector<TPageSource> Sources;  // the files, a repeated run taken once
    size_t FileCount = 0;  // as given, repeats included
    std::vector<TPageMachine> Machines;
    std::vector<TPageChallenge> Challenges;
    std::vector<std::string> Notes;
};

// Gathers the sources into the page: machines, per challenge the functions matched by name
// (a name repeated within a file matched occurrence by occurrence), their verdicts, cells,
// speed and rank, and the notes. Two sources of the same run (generation moment, machine and
// runs equal) are taken once.
TResultsPage GatherResultsPage(std::vector<TPageSource> Sources);

// ---- The HTML ----

// The charts: Svg[challenge][machine] is an SVG document the program drew (empty where there is
// nothing to draw); without any, Missing says why the page has none.
struct TPageCharts {
    std::vector<std::vector<std::string>> Svg;
    std::string Missing;
};

// The picture of a challenge's speeds across the machines, an SVG element the program draws: a
// row per function with a ratio to the reference somewhere, a mark per machine at that ratio on
// a logarithmic axis with 1 marked, the geometric mean as a bar from 1, the machines in a legend
// (up to kSvgMachineShapes told apart by shape, more by a label beside the mark) and below it
// the machines without a run of the reference. Empty when no function has a ratio.
inline constexpr size_t kSvgMachineShapes = 8;
std::string SpeedAcrossMachinesSvg(const TResultsPage& Page, size_t Challenge);

// A text from a results file as the page shows it: control bytes and bytes that are not UTF-8
// as \xNN, the rest as it is (HTML escaping comes after this).
std::string VisibleText(const std::string& Text);
// Such a text escaped for HTML and SVG, in element text and attributes alike.
std::string PageEscape(const std::string& Text);
// The name of a file without its folders: how the page names a file outside the machines table.
std::string PageFileName(const std::string& Path);

// The whole page, self-contained (inline style and script only). Generated is the moment shown
// as the page's making.
std::string ResultsPageHtml(const TResultsPage& Page, const TPageCharts& Charts, const std::string& Generated);
