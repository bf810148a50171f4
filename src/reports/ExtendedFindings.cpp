/*
 * Condenses the failures of a validation run into a summary and turns that summary into report
 * text. SummarizeFindings sorts the findings into kinds and groups and fills Counts, Groups and
 * Findings; the formatting functions work from its result alone. They rely on the order it leaves,
 * larger groups first and smaller texts first within a group. Counts and Groups hold full numbers
 * while Findings is a capped sample, so totals must come from the counts.
 */
#include "reports/ExtendedFindings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

namespace {

// Shorter first, then bytewise; the null text before the empty one.
bool SmallerText(const TResultsFinding& a, const TResultsFinding& b)
{
    if (a.Text.size() != b.Text.size())
        return a.Text.size() < b.Text.size();
    // Equal texts still need an order between null and empty; two findings alike in both give
    // false, as a sort's comparison must.
    if (a.Text == b.Text)
        return a.NullText && !b.NullText;
    // Compared as unsigned: where char is signed, bytes from 128 up would otherwise sort before
    // ASCII.
    return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool SameText(const TResultsFinding& a, const TResultsFinding& b)
{
    // The flag keeps the null text and the empty text apart, since both have an empty Text.
    return a.Text == b.Text && a.NullText == b.NullText;
}

// Passed with its kind alone: no text and no answer (every answer has a value, and the empty
// text is a text like any other).
bool KindAlone(const TResultsFinding& finding)
{
    return finding.Text.empty() && finding.Value.empty() && !finding.NullText;
}

// Only 1 takes the singular, so 0 gives "0 texts".
std::string Counted(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A digit run of thousands would bury the line: its middle is left out and counted. Control
// bytes and bytes from 127 up, which would break or garble the line, show as \xNN (and so
// does the backslash, so that the form cannot be mistaken).
std::string ShownText(const std::string& text)
{
    // Twice this must stay below kLongestShownRun, or the two ends shown of a run would overlap.
    constexpr size_t kKept = 20;
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        // Each pass takes a digit run, possibly empty, and then the one character that ended it.
        size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        // A run of 60 digits is shown whole; one of 61 becomes its first 20, "...(61 digits)..."
        // and its last 20.
        if (end - i > kLongestShownRun) {
            shown.append(text, i, kKept);
            shown += "...(" + std::to_string(end - i) + " digits)...";
            shown.append(text, end - kKept, kKept);
        } else {
            shown.append(text, i, end - i);
        }
        if (end < text.size()) {
            const auto c = static_cast<unsigned char>(text[end]);
            if (c < 32 || c >= 127 || c == '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                shown += escaped;
            } else {
                shown += text[end];
            }
        }
        // Steps over the character handled above; after a run that closes the text it passes the
        // size, which ends the loop.
        i = end + 1;
    }
    return shown;
}

}  // namespace

// Walks kFindingKinds rather than the findings, so the summary follows that table's order, and a
// finding whose kind is not in the table is not counted.
TResultsExtendedValidation SummarizeFindings(const std::vector<TResultsFinding>& findings, uint64_t texts,
                                             uint64_t seed)
{
    TResultsExtendedValidation summary;
    summary.Texts = texts;
    summary.Seed = seed;
    for (const char* kind : kFindingKinds) {
        std::map<std::string, std::vector<const TResultsFinding*>> byGroup;
        uint64_t ofKind = 0;
        for (const TResultsFinding& finding : findings)
            if (finding.Kind == kind) {
                // Points into the caller's vector, which stays unchanged during the call; only the
                // findings kept are copied.
                byGroup[finding.Group].push_back(&finding);
                ++ofKind;
            }
        // A kind without findings gets no entry, which lets FormatFindingsSummary count kinds by
        // counting entries.
        if (ofKind == 0)
            continue;
        summary.Counts.emplace_back(kind, ofKind);
        std::vector<std::pair<std::string, std::vector<const TResultsFinding*>>> groups(
            std::make_move_iterator(byGroup.begin()), std::make_move_iterator(byGroup.end()));
        // The largest first; the map gave them by name.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
        for (auto& [group, ofGroup] : groups) {
            // The size is taken before repeats are dropped: 400 findings on 3 distinct texts count
            // as 400.
            summary.Groups.push_back({kind, group, ofGroup.size()});
            // Brings equal texts side by side, so the loop below finds a repeat by looking at the
            // preceding entry alone.
            std::stable_sort(ofGroup.begin(), ofGroup.end(),
                             [](const TResultsFinding* a, const TResultsFinding* b) { return SmallerText(*a, *b); });
            int32_t kept = 0;
            for (size_t i = 0; i < ofGroup.size() && kept < kFindingsKeptPerGroup; ++i) {
                // A finding passed with its kind and group alone only counts.
                if (KindAlone(*ofGroup[i]) || (i > 0 && SameText(*ofGroup[i], *ofGroup[i - 1])))
                    continue;
                summary.Findings.push_back(*ofGroup[i]);
                ++kept;
            }
        }
    }
    return summary;
}

std::vector<std::string> FormatFindingsOfKind(const TResultsExtendedValidation& extended, const std::string& kind)
{
    // The closing bracket travels with the noun: a count of 1 gives "(1 text)", 434 gives "(434
    // texts)".
    std::vector<std::string> lines;
    for (const auto& [name, count] : extended.Counts)
        if (name == kind)
            lines.push_back(kind + " (" + Counted(count, "text)", "texts)"));
    // The first match is the group's smallest text because SummarizeFindings stored them in that
    // order. Null when the group kept no finding; its count line then stands alone.
    const auto firstOf = [&](const std::string& group) -> const TResultsFinding* {
        for (const TResultsFinding& finding : extended.Findings)
            if (finding.Kind == kind && finding.Group == group)
                return &finding;
        return nullptr;
    };
    size_t groups = 0;
    for (const TResultsGroupCount& group : extended.Groups) {
        if (group.Kind != kind)
            continue;
        // Counting goes on past the limit so that the rest can be told: 14 groups print 12 and
        // "and 2 more groups".
        if (++groups > kFindingGroupsShown)
            continue;
        lines.push_back("  " + group.Group + " (" + Counted(group.Count, "text)", "texts)"));
        if (const TResultsFinding* finding = firstOf(group.Group))
            lines.push_back(FormatFindingLine(*finding));
    }
    if (groups > kFindingGroupsShown)
        lines.push_back("  and " + Counted(groups - kFindingGroupsShown, "more group", "more groups"));
    // A summary without groups (read from an older file): its findings as they stand.
    if (groups == 0)
        for (const TResultsFinding& finding : extended.Findings)
            if (finding.Kind == kind)
                lines.push_back(FormatFindingLine(finding));
    return lines;
}

std::string FormatFindingLine(const TResultsFinding& finding)
{
    // rfind from position 0 tests the start of the value only. Such values already say how the
    // call ended, so they are printed without "returned" and a code.
    const bool ended = finding.Value.rfind("raised ", 0) == 0 || finding.Value.rfind("ended its worker", 0) == 0 ||
        finding.Value.rfind("read outside the text", 0) == 0;
    const std::string answer =
        ended ? finding.Value : "returned Value " + finding.Value + " Code " + std::to_string(finding.Code);
    // Without quotes, so the null text cannot be taken for the empty one, shown as ''.
    const std::string text = finding.NullText ? "nil" : "'" + ShownText(finding.Text) + "'";
    std::string line = "Val(" + text + ") " + answer + "; expected " + finding.Expected;
    if (finding.Ulps) {
        // The sign only picks the word: -2 prints "2 units smaller", 1 prints "1 unit larger".
        const int64_t units = *finding.Ulps;
        // The magnitude of INT64_MIN does not fit int64.
        const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
        line += " (" + Counted(magnitude, "unit", "units") + (units < 0 ? " smaller" : " larger") +
            " in magnitude than the expected value)";
    }
    return line;
}

uint64_t CountedFindings(const TResultsExtendedValidation& extended)
{
    // Counts of 3 and 2 beside 12 inexact negative values give 5.
    uint64_t total = 0;
    for (const auto& [kind, count] : extended.Counts)
        if (kind != kInexactNegativeKind)
            total += count;
    return total;
}

std::string FormatFindingsSummary(const std::string& function, const TResultsExtendedValidation& extended)
{
    uint64_t inexactNegatives = 0;
    uint64_t kinds = 0;
    for (const auto& [kind, count] : extended.Counts) {
        if (kind == kInexactNegativeKind)
            inexactNegatives += count;
        else
            ++kinds;
    }
    // With inexact negative values alone the line still reads "0 findings in 0 kinds", and their
    // number follows.
    std::string summary = function + ": " + Counted(CountedFindings(extended), "finding", "findings") + " in " +
        Counted(kinds, "kind", "kinds") + " over " + Counted(extended.Texts, "text", "texts");
    if (inexactNegatives > 0)
        summary += " and " + Counted(inexactNegatives, "inexact negative value", "inexact negative values");
    return summary;
}
