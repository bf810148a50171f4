/*
 * Renders a gathered TResultsPage as one HTML text by filling a mustache template. ResultsPageHtml
 * builds the root data, ChallengeData adds the ranking, the failures, the table of means and the
 * charts of each challenge, and MachineRow describes each machine. The helpers before them turn
 * figures into texts, with an empty text for a number that is not finite. Names and messages are
 * put into the data raw and are escaped once, by PageEscape while rendering, so a helper that
 * escaped as well would do it twice. The keys set here have to match the template's tags.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <kainjow/mustache.hpp>
#include <string>

#include "reports/NoiseWarning.h"
#include "reports/ResultsPage.h"
#include "reports/ResultsStatistics.h"
#include "reports/Verdicts.h"

namespace {

using TData = kainjow::mustache::data;

// The template, kept as ResultsPage.mustache beside this file and compiled in.
constexpr const char kPageTemplate[] =
#include "ResultsPageTemplate.inc"
    ;

// ---- Texts and numbers ----

// The length of the well-formed UTF-8 sequence at p (code points from U+00A0 up, so that
// the C1 controls count as control bytes), or 0.
size_t PrintableSequence(const unsigned char* p, const unsigned char* end)
{
    // The caller guarantees p < end. The lead byte gives the length, its payload bits and the
    // least code point that needs this length. C3 A9 gives length 2 and code 3, then (3 << 6) |
    // 0x29 = 0xE9, which is accepted.
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if ((p[0] & 0xE0) == 0xC0)
        length = 2, code = p[0] & 0x1Fu, least = 0x80;
    else if ((p[0] & 0xF0) == 0xE0)
        length = 3, code = p[0] & 0x0Fu, least = 0x800;
    else if ((p[0] & 0xF8) == 0xF0)
        length = 4, code = p[0] & 0x07u, least = 0x10000;
    else
        return 0;
    // Checked before the loop, so a sequence cut off by the end of the text is not read beyond it.
    if (static_cast<size_t>(end - p) < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below the least 0x80), codes above the Unicode
    // range, which lead bytes F4 to F7 can still produce, surrogates, and the C1 controls.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0)
        return 0;
    return length;
}

std::string HtmlEscaped(const std::string& text)
{
    // A single pass over the input, so the & of an entity just written is not escaped again. Both
    // kinds of quotes are replaced, which lets the result stand in an attribute with either.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Numbers with "." whatever the locale says.
std::string Fixed(double x, int decimals)
{
    // NaN and infinity become an empty text, so a missing figure leaves its place on the page
    // blank.
    if (!std::isfinite(x))
        return std::string();
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string Percent(double share)
{
    // Rounds to tenths of a percent first: a share of 0.01234 becomes 12.34, then 12, then 1.2,
    // and is shown as "1.2%".
    return std::isfinite(share) ? Fixed(std::round(share * 1000.0) / 10.0, 1) + "%" : std::string();
}

// The full value for sorting: no rounding between two close cells.
std::string SortKey(double x)
{
    if (!std::isfinite(x))
        return std::string();
    // Without a format and precision, to_chars writes the shortest text that reads back as the
    // same double, for which 64 characters are ample.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

TData List(const std::vector<std::string>& texts, const char* key)
{
    // Each text becomes an object with one entry under key, so a template section over the list
    // can print it by that name.
    TData list{TData::type::list};
    for (const std::string& text : texts)
        list.push_back(TData(key, text));
    return list;
}

// ---- The parts ----

std::string VerdictText(const TResultsPage& page, const TPageFunction& function)
{
    const std::string word = VerdictWords(function.Verdict).Json;
    if (function.Verdict == TResultsValidation::Passed)
        return word + " on " + Plural(function.ValidatedOn, "machine", "machines");
    // Failures holds one entry per machine, in machine order, so no label appears twice.
    if (function.Verdict == TResultsValidation::Failed) {
        std::string machines;
        for (const TPageFailure& failure : function.Failures)
            machines += (machines.empty() ? "" : ", ") + page.Machines[failure.Machine].Label;
        return word + " on " + machines;
    }
    return word;
}

// The largest busy-processor figure of a cell's runs, and whether any run passed a threshold of
// the warning (the machine's processors stand in the file, not in each run).
struct TNoiseMark {
    double Busy = kPageNoValue;
    bool Warned = false;
};

TNoiseMark NoiseMarkOf(const std::vector<std::optional<TResultsRunNoise>>& runs, uint32_t processors)
{
    TNoiseMark mark;
    for (const auto& run : runs) {
        if (!run)
            continue;
        // The negated comparison is true while mark.Busy is still NaN, so the first known figure
        // is taken.
        if (!std::isnan(run->BusyProcessors) && !(run->BusyProcessors <= mark.Busy))
            mark.Busy = run->BusyProcessors;
        // The threshold check gets a copy with the machine's processor count filled in; the run
        // itself stays as it was read. An empty text from WorstNoise counts as no warning.
        TResultsRunNoise noise = *run;
        noise.Processors = processors;
        mark.Warned = mark.Warned || !WorstNoise(noise).Text.empty();
    }
    return mark;
}

// The disturbance over a cell's runs: the worst of the load figures, the counts added up.
std::string NoiseText(const std::vector<std::optional<TResultsRunNoise>>& runs)
{
    // NaN and -1 stand for "no run had this figure" and keep that figure out of the text. A real
    // zero is therefore still shown.
    double busy = kPageNoValue, steal = kPageNoValue, lowClock = kPageNoValue, highClock = kPageNoValue;
    int64_t switches = -1, migrations = -1;
    size_t raised = 0, notRaised = 0, measured = 0;
    const auto larger = [](double a, double b) { return std::isnan(a) || b > a ? b : a; };
    for (const auto& run : runs) {
        if (!run)
            continue;
        ++measured;
        if (!std::isnan(run->BusyProcessors))
            busy = larger(busy, run->BusyProcessors);
        if (!std::isnan(run->StealPercent))
            steal = larger(steal, run->StealPercent);
        if (!std::isnan(run->ClockMHz)) {
            lowClock = std::isnan(lowClock) || run->ClockMHz < lowClock ? run->ClockMHz : lowClock;
            highClock = larger(highClock, run->ClockMHz);
        }
        // The first count must replace the -1, not be added to it: a count of 7 gives max(-1, 0) +
        // 7 = 7.
        if (run->InvoluntarySwitches >= 0)
            switches = std::max<int64_t>(switches, 0) + run->InvoluntarySwitches;
        if (run->Migrations >= 0)
            migrations = std::max<int64_t>(migrations, 0) + run->Migrations;
        // Runs whose priority is unknown are counted in neither number.
        if (run->PriorityRaised)
            ++(*run->PriorityRaised ? raised : notRaised);
    }
    // Details relies on the empty text to leave the noise out altogether.
    if (measured == 0)
        return std::string();
    std::vector<std::string> parts;
    if (!std::isnan(busy))
        parts.push_back("busy processors up to " + Fixed(busy, 2));
    if (!std::isnan(steal))
        parts.push_back("steal up to " + Fixed(steal, 1) + "%");
    if (switches >= 0)
        parts.push_back(std::to_string(switches) + " involuntary switches");
    if (migrations >= 0)
        parts.push_back(std::to_string(migrations) + " migrations");
    // The total covers just the runs with a known priority and can be smaller than the number of
    // measured runs: three raised and two not read "priority raised in 3 of 5 runs".
    if (raised + notRaised > 0)
        parts.push_back(notRaised == 0    ? "priority raised"
                            : raised == 0 ? "priority not raised"
                                          : "priority raised in " + std::to_string(raised) + " of " +
                                std::to_string(raised + notRaised) + " runs");
    // Both clocks are set by the same runs, so testing one is enough.
    if (!std::isnan(lowClock))
        parts.push_back(lowClock == highClock ? "clock " + Fixed(lowClock, 0) + " MHz"
                                              : "clock " + Fixed(lowClock, 0) + "-" + Fixed(highClock, 0) + " MHz");
    std::string text = "noise over " + Plural(measured, "run", "runs") + ":";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? " " : ", ") + parts[i];
    return text;
}

// A warned run's mark: readable without colour.
constexpr const char kWarnedMark[] = " \xE2\x9A\xA0";

struct TMachineDetail {
    std::string Short;  // "M2: rank 1, busy 0.25"
    std::string Full;
};

// What a machine's file says of the function beyond the contest's figures: a short line and
// every figure. Digits: those of the machine's column of means.
std::vector<TMachineDetail> Details(const TResultsPage& page, const TPageFunction& function,
                                    const std::vector<int>& digits)
{
    // Cells, digits, page.Machines and page.Sources are all indexed by the same m; digits must
    // have an entry for each cell.
    std::vector<TMachineDetail> details;
    for (size_t m = 0; m < function.Cells.size(); ++m) {
        const TPageCell& cell = function.Cells[m];
        std::vector<std::string> parts;
        std::vector<std::string> shortParts;
        // This is the rank the machine's own file gives, not the page's overall rank, hence
        // "there" in the full text.
        if (!cell.Extras.Rank.empty()) {
            parts.push_back("rank " + cell.Extras.Rank + " there");
            shortParts.push_back("rank " + cell.Extras.Rank);
        }
        if (!std::isnan(cell.Extras.IntervalLow) || !std::isnan(cell.Extras.IntervalHigh))
            parts.push_back("interval " + SignificantText(cell.Extras.IntervalLow, digits[m]) + " to " +
                            SignificantText(cell.Extras.IntervalHigh, digits[m]));
        if (!std::isnan(cell.Extras.RatioToReference))
            parts.push_back("ratio to the reference " + Fixed(cell.Extras.RatioToReference, 3));
        if (!cell.Extended.empty())
            parts.push_back("extended validation: " + cell.Extended);
        const std::string noise = NoiseText(cell.Extras.Runs);
        const TNoiseMark mark = NoiseMarkOf(cell.Extras.Runs, page.Sources[m].Report.Machine.Processors);
        if (!noise.empty())
            parts.push_back(noise + (mark.Warned ? " (a run passed the warning's threshold)" : ""));
        // The busy figure is shown with or without a warning. "disturbed" stands in when another
        // figure caused the warning and no run has a busy figure.
        if (!std::isnan(mark.Busy))
            shortParts.push_back("busy " + Fixed(mark.Busy, 2) + (mark.Warned ? kWarnedMark : ""));
        else if (mark.Warned)
            shortParts.push_back(std::string("disturbed") + kWarnedMark);
        if (!cell.Extended.empty())
            shortParts.push_back("findings");
        // Each short part above comes with a full one, so testing parts covers both lists.
        if (parts.empty())
            continue;
        TMachineDetail detail;
        detail.Short = page.Machines[m].Label + ":";
        for (size_t i = 0; i < shortParts.size(); ++i)
            detail.Short += (i == 0 ? " " : ", ") + shortParts[i];
        detail.Full = page.Machines[m].Label + ":";
        for (size_t i = 0; i < parts.size(); ++i)
            detail.Full += (i == 0 ? " " : "; ") + parts[i];
        details.push_back(std::move(detail));
    }
    return details;
}

// The rank's sort key: its number; the baseline's is half a place after the contestants faster
// than it, so that it sorts among them where its speed puts it.
std::string RankSortKey(const TPageChallenge& challenge, const TPageFunction& function)
{
    // "=2" sorts as "2", so functions sharing a rank get equal keys.
    if (!function.Rank.empty())
        return function.Rank.substr(function.Rank[0] == '=' ? 1 : 0);
    if (!function.IsReference || std::isnan(function.Speed))
        return std::string();
    // Only ranked functions count, so those out of the contest do not shift the baseline. With
    // contestants at 0.5, 0.8 and 1.2 and the reference at 1, two are faster and the key is "2.5",
    // between ranks 2 and 3.
    size_t faster = 0;
    for (const TPageFunction& other : challenge.Functions)
        if (!other.Rank.empty() && other.Speed < function.Speed)
            ++faster;
    return std::to_string(faster) + ".5";
}

TData RankingRow(const TResultsPage& page, const TPageChallenge& challenge, const TPageFunction& function,
                 const std::vector<int>& digits)
{
    TData row;
    row.set("rank", function.IsReference ? std::string("baseline") : function.Rank);
    row.set("rankSort", RankSortKey(challenge, function));
    row.set("isReference", function.IsReference);
    row.set("functionName", function.Name);
    row.set("author", function.Author);
    row.set("category", function.Category);
    row.set("verdict", VerdictText(page, function));
    row.set("verdictClass", VerdictWords(function.Verdict).PageClass);
    row.set("benchmarkedOn", std::to_string(function.BenchmarkedOn));
    row.set("speed", Fixed(function.Speed, 3));
    // The shown speed is rounded to three decimals; the sort key is not, so two speeds that look
    // alike still sort correctly.
    row.set("speedSort", SortKey(function.Speed));
    // A mustache section over a list repeats for each item. The separate flag is what the template
    // can test for something that stands once around the list; the other "has" keys work the same
    // way.
    row.set("hasFunctionNotes", !function.Notes.empty());
    row.set("functionNotes", List(function.Notes, "note"));
    const std::vector<TMachineDetail> details = Details(page, function, digits);
    TData list{TData::type::list};
    for (const TMachineDetail& detail : details) {
        TData item;
        item.set("short", detail.Short);
        item.set("full", detail.Full);
        list.push_back(item);
    }
    row.set("hasDetails", !details.empty());
    row.set("details", list);
    return row;
}

TData FailureRow(const TResultsPage& page, const TPageFunction& function, const TPageFailure& failure)
{
    TData row;
    row.set("functionName", function.Name);
    row.set("author", function.Author);
    row.set("machineLabel", page.Machines[failure.Machine].Label);
    row.set("machineTitle", PageFileName(page.Sources[failure.Machine].FileName));
    // Already counted from 1, so nothing is added.
    row.set("validator", std::to_string(failure.Validator));
    row.set("message", failure.Message.empty() ? std::string("(no message)") : failure.Message);
    return row;
}

// The significant digits of each machine's column of means, over the rows in the order shown
// and the intervals the machine's file gives.
std::vector<int> ColumnDigits(const TPageChallenge& challenge, size_t machines)
{
    // One number of digits per machine, because totals are compared within a column. The interval
    // bounds are included since Details prints them with the same digits as the means.
    std::vector<int> digits;
    for (size_t m = 0; m < machines; ++m) {
        std::vector<TDigitsRow> rows;
        for (const TPageFunction& function : challenge.Functions) {
            const TPageCell& cell = function.Cells[m];
            rows.push_back({cell.Mean, cell.Extras.IntervalLow, cell.Extras.IntervalHigh});
        }
        digits.push_back(DistinguishingDigits(rows));
    }
    return digits;
}

TData MatrixCell(const TPageCell& cell, int digits)
{
    TData data;
    std::string text;
    std::vector<std::string> notes;
    std::string title;
    // The order of the tests matters: an absent function has zero runs as well, and one without
    // runs has a NaN mean as well. What reaches the third case has runs but no successful one.
    if (!cell.Present) {
        text = "missing";
    } else if (cell.Runs == 0) {
        text = "not benchmarked";
    } else if (std::isnan(cell.Mean)) {
        text = "failed";
    } else {
        text = SignificantText(cell.Mean, digits);
        // Percent gives an empty text for an unknown spread, and the mean then stands without a
        // plus-minus part.
        const std::string spread = Percent(cell.Spread);
        if (!spread.empty())
            text += " \xC2\xB1" + spread;
    }
    if (cell.Runs > 0)
        notes.push_back(Plural(cell.Runs, "run", "runs") +
                        (cell.FailedRuns > 0 ? ", " + std::to_string(cell.FailedRuns) + " failed" : std::string()));
    if (cell.Validation == TResultsValidation::Failed)
        notes.push_back("failed validation");
    // GatherChallenge sets either the reason or the ratio of a cell with a mean. A cell without a
    // mean has neither and gets no title.
    if (!cell.Unranked.empty()) {
        notes.push_back("not compared");
        title = "Not compared: " + cell.Unranked;
    } else if (!std::isnan(cell.Ratio)) {
        title = "Mean total / the reference's: " + Fixed(cell.Ratio, 3);
    }
    data.set("cellText", text);
    data.set("cellSort", SortKey(cell.Mean));
    data.set("fastest", cell.Fastest);
    data.set("hasCellTitle", !title.empty());
    data.set("cellTitle", title);
    data.set("hasCellNotes", !notes.empty());
    data.set("cellNotes", List(notes, "note"));
    return data;
}

// An SVG document as an element of the page: without its XML prolog, and its ids made unique
// on the page so that two charts do not take each other's gradients or clip paths.
std::string InlineSvg(const std::string& svg, const std::string& prefix)
{
    // Whatever precedes the svg element is dropped. A text without one gives an empty result,
    // which ChallengeData takes as no chart.
    const size_t start = svg.find("<svg");
    if (start == std::string::npos)
        return std::string();
    std::string inlined;
    // The definition and the references to it must get the same prefix or the links break: with
    // "c1m2-", id="g" becomes id="c1m2-g" and url(#g) becomes url(#c1m2-g).
    static const char* const kReferences[] = {"id=\"", "url(#", "href=\"#"};
    for (size_t at = start; at < svg.size();) {
        size_t next = std::string::npos;
        const char* found = nullptr;
        // Picks the earliest of the three markers. npos is the largest size_t, so a marker that is
        // not found cannot win.
        for (const char* reference : kReferences) {
            const size_t place = svg.find(reference, at);
            if (place < next)
                next = place, found = reference;
        }
        if (found == nullptr) {
            inlined.append(svg, at, std::string::npos);
            break;
        }
        // Copies up to and including the marker, adds the prefix and goes on behind the marker, so
        // each marker is handled once and the inserted text is not searched.
        const size_t after = next + std::strlen(found);
        inlined.append(svg, at, after - at);
        inlined += prefix;
        at = after;
    }
    return inlined;
}

TData ChallengeData(const TResultsPage& page, const TPageCharts& charts, size_t c)
{
    const TPageChallenge& challenge = page.Challenges[c];
    TData data;
    data.set("challengeName", challenge.Name);
    data.set("hasChallengeNotes", !challenge.Notes.empty());
    data.set("challengeNotes", List(challenge.Notes, "note"));
    data.set("referenceName", challenge.ReferenceName.empty() ? std::string("(none)") : challenge.ReferenceName);

    // Worked out once and used for both the details of the ranking and the table of means, so the
    // same figure has the same digits in both.
    const std::vector<int> digits = ColumnDigits(challenge, page.Machines.size());
    // Those in the contest and the baseline by speed, the others after them in their order.
    std::vector<const TPageFunction*> ordered;
    // Disqualified functions go to the failures table instead. The reference is not disqualified
    // even when it failed, so it stays in this list.
    for (const TPageFunction& function : challenge.Functions)
        if (!function.Disqualified)
            ordered.push_back(&function);
    // Functions without a speed go last. Two of them compare as equal and keep their order; a
    // plain < on NaN would not be a valid ordering for the sort.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TPageFunction* a, const TPageFunction* b) {
        if (std::isnan(a->Speed) || std::isnan(b->Speed))
            return !std::isnan(a->Speed) && std::isnan(b->Speed);
        return a->Speed < b->Speed;
    });
    TData functions{TData::type::list};
    for (const TPageFunction* function : ordered)
        functions.push_back(RankingRow(page, challenge, *function, digits));
    data.set("functions", functions);
    TData failures{TData::type::list};
    // One row per failing machine, so a function that failed on M1 and M3 has two. A failed
    // reference has no row here; its verdict in the ranking names the machines.
    for (const TPageFunction& function : challenge.Functions)
        if (function.Disqualified)
            for (const TPageFailure& failure : function.Failures)
                failures.push_back(FailureRow(page, function, failure));
    data.set("hasFailures", !failures.is_empty_list());
    data.set("failures", failures);
    // This value and chartSvg are finished markup. The template has to insert them unescaped, or
    // their tags would show as text.
    const std::string speed = SpeedAcrossMachinesSvg(page, c);
    data.set("hasSpeedSvg", !speed.empty());
    data.set("speedSvg", speed);

    TData heads{TData::type::list};
    for (size_t m = 0; m < page.Machines.size(); ++m) {
        TData head;
        head.set("machineLabel", page.Machines[m].Label);
        head.set("machineTitle",
                 page.Sources[m].Report.Machine.CPU + " (" + PageFileName(page.Sources[m].FileName) + ")");
        heads.push_back(head);
    }
    data.set("machineHeads", heads);
    TData rows{TData::type::list};
    // Includes the disqualified functions and keeps the order of first appearance, unlike the
    // ranking. The cells follow the machine order of the heads above, which keeps the columns
    // aligned.
    for (const TPageFunction& function : challenge.Functions) {
        TData row;
        row.set("rowName", function.Name);
        TData cells{TData::type::list};
        for (size_t m = 0; m < function.Cells.size(); ++m)
            cells.push_back(MatrixCell(function.Cells[m], digits[m]));
        row.set("cells", cells);
        rows.push_back(row);
    }
    data.set("rows", rows);

    TData list{TData::type::list};
    bool hasCharts = false;
    // A reason in Missing suppresses the charts even if some were passed. The size checks allow
    // Svg to hold fewer challenges or machines than the page.
    if (charts.Missing.empty() && c < charts.Svg.size()) {
        for (size_t m = 0; m < page.Machines.size() && m < charts.Svg[c].size(); ++m) {
            // Challenge and machine together make the prefix unique on the page: the second
            // machine of the first challenge gets "c1m2-".
            const std::string svg =
                InlineSvg(charts.Svg[c][m], "c" + std::to_string(c + 1) + "m" + std::to_string(m + 1) + "-");
            if (svg.empty())
                continue;
            TData chart;
            chart.set("chartLabel", page.Machines[m].Label + ": " + page.Sources[m].Report.Machine.CPU);
            chart.set("chartSvg", svg);
            list.push_back(chart);
            hasCharts = true;
        }
    }
    data.set("hasCharts", hasCharts);
    data.set("charts", list);
    // Missing is placed inside a sentence, so it should be a phrase without a final period. The
    // second text covers charts that were supplied but are all empty for this challenge.
    data.set("chartsMissing",
             !charts.Missing.empty() ? "This page has no charts: " + charts.Missing + "."
                                     : std::string("No machine has benchmark results of this challenge to draw."));
    return data;
}

TData MachineRow(const TResultsPage& page, size_t m)
{
    const TResultsMachine& machine = page.Sources[m].Report.Machine;
    TData row;
    row.set("machineLabel", page.Machines[m].Label);
    row.set("cpu", machine.CPU);
    row.set("processors", std::to_string(machine.Processors));
    row.set("clock", Fixed(machine.ClockMHz, 1));
    row.set("clockSort", SortKey(machine.ClockMHz));
    row.set("os", machine.OS);
    row.set("compiler", machine.Compiler);
    row.set("flags", machine.CompileFlags);
    row.set("version", machine.ProgramVersion);
    row.set("machineGenerated", page.Sources[m].Report.Generated);
    // The name as given, folders included; the column heads and failure rows use PageFileName.
    row.set("file", page.Sources[m].FileName);
    return row;
}

}  // namespace

std::string PageEscape(const std::string& Text)
{
    // VisibleText adds only backslashes, the letter x and hexadecimal digits, none of which
    // HtmlEscaped changes.
    return HtmlEscaped(VisibleText(Text));
}

std::string PageFileName(const std::string& Path)
{
    // Both separators are accepted on every platform, as a name may use either. A path ending in a
    // separator gives an empty name.
    const size_t slash = Path.find_last_of("/\\");
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string VisibleText(const std::string& Text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(Text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
    const auto* end = p + Text.size();
    while (p < end) {
        // Line ends, tabs and DEL fall outside this range and are shown as bytes, a line feed as
        // \x0A.
        if (*p >= 0x20 && *p < 0x7F) {
            shown += static_cast<char>(*p++);
            continue;
        }
        if (const size_t length = *p >= 0x80 ? PrintableSequence(p, end) : 0; length > 0) {
            shown.append(reinterpret_cast<const char*>(p), length);
            p += length;
            continue;
        }
        // A C1 control in UTF-8 shows as its two bytes.
        const size_t bytes = *p == 0xC2 && p + 1 < end && p[1] >= 0x80 && p[1] < 0xA0 ? 2 : 1;
        // After a malformed sequence decoding resumes at the next byte, so valid text behind it
        // survives: E2 82 41 is shown as \xE2\x82A.
        for (size_t i = 0; i < bytes; ++i, ++p) {
            shown += "\\x";
            shown += kDigits[*p >> 4];
            shown += kDigits[*p & 0xF];
        }
    }
    return shown;
}

std::string ResultsPageHtml(const TResultsPage& Page, const TPageCharts& Charts, const std::string& Generated)
{
    TData root;
    const size_t machines = Page.Machines.size();
    root.set("title", "DizEZ results of " + Plural(machines, "machine", "machines"));
    root.set("generated", Generated);
    root.set("machineCount", std::to_string(machines));
    root.set("machineWord", machines == 1 ? "machine" : "machines");
    root.set("fileCount", std::to_string(Page.FileCount));
    root.set("fileWord", Page.FileCount == 1 ? "results file" : "results files");
    root.set("hasNotes", !Page.Notes.empty());
    root.set("notes", List(Page.Notes, "note"));
    TData challenges{TData::type::list};
    for (size_t c = 0; c < Page.Challenges.size(); ++c)
        challenges.push_back(ChallengeData(Page, Charts, c));
    root.set("challenges", challenges);
    TData rows{TData::type::list};
    for (size_t m = 0; m < machines; ++m)
        rows.push_back(MachineRow(Page, m));
    root.set("machines", rows);

    kainjow::mustache::mustache page{std::string(kPageTemplate)};
    // An unusable template ends the call with an exception before anything is rendered.
    if (!page.is_valid())
        throw EResultsFileError("The page's template is not valid: " + page.error_message());
    // Has to be set before rendering. It replaces the library's own escaping, so that control
    // bytes and broken UTF-8 from a results file become visible as well.
    page.set_custom_escape(PageEscape);
    return page.render(root);
}
