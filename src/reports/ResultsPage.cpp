/*
 * Turns results files into the figures of the page that compares several machines; no HTML is made
 * here. GatherResultsPage drops repeated runs, labels one machine per remaining source and matches
 * challenges by name, after which GatherChallenge fills the cells, ratios, verdicts and notes of
 * each challenge and hands its functions to RankFunctions. One index m stands for the same source,
 * machine, PerMachine entry and cell throughout, so the sources must keep their order once the
 * machines are labelled. A missing number is NaN, and several comparisons are written the way they
 * are because of that.
 */
#include "reports/ResultsPage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "reports/ExtendedFindings.h"
#include "reports/ResultsStatistics.h"

namespace {

// ---- Gathering ----

TPageFunctionExtras ExtrasOf(const TResultsFunction& function)
{
    // A run without measured noise still gets an entry, an empty optional, so index i here is run
    // i of the function. Without a ranking the rank stays empty and the figures stay NaN.
    TPageFunctionExtras extras;
    if (function.Ranking) {
        extras.Rank = function.Ranking->Rank;
        extras.IntervalLow = function.Ranking->IntervalLow;
        extras.IntervalHigh = function.Ranking->IntervalHigh;
        extras.RatioToReference = function.Ranking->RatioToReference;
    }
    for (const TResultsRun& run : function.Runs)
        extras.Runs.push_back(run.Noise);
    return extras;
}

bool SameNumbers(double a, double b)
{
    // NaN is unequal to itself. A failed run has a NaN total, so with plain == a file holding one
    // would not even match its own copy.
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameRuns(const std::vector<TResultsRun>& a, const std::vector<TResultsRun>& b)
{
    // The form of std::equal with both end iterators also compares the lengths, so lists of
    // different size are unequal and nothing is read past the shorter one. Order and Noise take no
    // part in the comparison.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TResultsRun& x, const TResultsRun& y) {
        return x.State == y.State && SameNumbers(x.Total, y.Total) &&
            std::equal(x.SubResults.begin(), x.SubResults.end(), y.SubResults.begin(), y.SubResults.end(), SameNumbers);
    });
}

bool SameMachine(const TResultsMachine& a, const TResultsMachine& b)
{
    // BenchmarkProcessor is left out: two reports that differ only in the processor the worker was
    // pinned to count as the same machine.
    return a.CPU == b.CPU && a.Processors == b.Processors && SameNumbers(a.ClockMHz, b.ClockMHz) && a.OS == b.OS &&
        a.Compiler == b.Compiler && a.CompileFlags == b.CompileFlags && a.ProgramVersion == b.ProgramVersion;
}

// The same run written twice: the moment, the machine and every run agree.
bool SameRun(const TResultsReport& a, const TResultsReport& b)
{
    // The equal number of challenges is settled here because the loop below indexes both reports
    // with the same c. Challenges and functions are compared place by place, so the same content
    // in another order is a different run.
    if (a.Generated != b.Generated || !SameMachine(a.Machine, b.Machine) || a.Challenges.size() != b.Challenges.size())
        return false;
    for (size_t c = 0; c < a.Challenges.size(); ++c) {
        const auto& x = a.Challenges[c].Functions;
        const auto& y = b.Challenges[c].Functions;
        if (a.Challenges[c].Name != b.Challenges[c].Name || x.size() != y.size())
            return false;
        // Verdicts, messages and rankings are not compared. When two files differ only in those,
        // GatherResultsPage keeps what the earlier one says.
        for (size_t f = 0; f < x.size(); ++f)
            if (x[f].Name != y[f].Name || !SameRuns(x[f].Runs, y[f].Runs))
                return false;
    }
    return true;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string JoinTexts(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

// A note where the sources disagree on a text: each value with the machines that have it.
void NoteDisagreement(const TResultsPage& page, std::vector<std::string>& notes, const std::string& what,
                      const std::vector<std::pair<size_t, std::string>>& values)
{
    // A vector searched linearly, not a map, so the values are listed in the order they first
    // appear. With "1.0" on M1 and M3 and "1.1" on M2 the note ends: "1.0" on M1, M3; "1.1" on M2.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& [m, value] : values) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == value; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {value, {}});
        group->second.push_back(page.Machines[m].Label);
    }
    // One group means agreement, and none means there was nothing to compare; neither gets a note.
    if (groups.size() < 2)
        return;
    std::string note = "The files disagree on " + what + ":";
    for (size_t i = 0; i < groups.size(); ++i)
        note += (i == 0 ? " " : "; ") + Quoted(groups[i].first) + " on " + JoinTexts(groups[i].second);
    notes.push_back(note);
}

// Standard competition ranking over the functions in the contest with a speed: equal speeds
// share a rank, written "=k" for each of them. The reference is the baseline, not a contestant.
void RankFunctions(std::vector<TPageFunction>& functions)
{
    // The pointers lead into the caller's vector, which must not grow or be reordered while they
    // are used. Leaving out NaN speeds also keeps the sort's ordering valid.
    std::vector<TPageFunction*> ranked;
    for (TPageFunction& function : functions)
        if (!std::isnan(function.Speed) && !function.Disqualified && !function.IsReference)
            ranked.push_back(&function);
    // A speed is a mean total relative to the reference's, so the smallest value comes first.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const TPageFunction* a, const TPageFunction* b) { return a->Speed < b->Speed; });
    // Speeds 0.5, 0.8, 0.8 and 1.2 give "1", "=2", "=2" and "4": the group starting at i = 1 ends
    // at 3, and the next place is counted from there, so a tie uses up the places it covers.
    for (size_t i = 0; i < ranked.size();) {
        size_t end = i + 1;
        while (end < ranked.size() && ranked[end]->Speed == ranked[i]->Speed)
            ++end;
        const std::string place = std::to_string(i + 1);
        for (size_t k = i; k < end; ++k)
            ranked[k]->Rank = end - i > 1 ? "=" + place : place;
        i = end;
    }
}

void GatherChallenge(const TResultsPage& page, TPageChallenge& challenge)
{
    // Works in passes that depend on each other: first the cells of every machine, then the
    // reference and the fastest cells, then the ratios, which need the reference's means complete,
    // and last the ranks.
    const size_t machines = page.Machines.size();
    // Functions matched by name and occurrence, in the order they first appear.
    std::map<std::pair<std::string, size_t>, size_t> places;
    // Kept in step with challenge.Functions, null where a machine lacks the function. The failing
    // validator and its messages are fetched through it later, since a cell does not hold them.
    // The pointers lead into page.Sources, which must stay unchanged meanwhile.
    std::vector<std::vector<const TResultsFunction*>> found;  // [function][machine]
    for (size_t m = 0; m < machines; ++m) {
        if (!challenge.PerMachine[m])
            continue;
        const TResultsChallenge& results = page.Sources[m].Report.Challenges[*challenge.PerMachine[m]];
        std::map<std::string, size_t> occurrences;
        for (size_t f = 0; f < results.Functions.size(); ++f) {
            const TResultsFunction& function = results.Functions[f];
            // The count starts anew for each machine. The second "Foo" of one file has the key
            // ("Foo", 1) and so meets the second "Foo" of another file, not its first.
            const auto key = std::make_pair(function.Name, occurrences[function.Name]++);
            auto place = places.find(key);
            if (place == places.end()) {
                // An index is stored, not a pointer, because challenge.Functions may reallocate as
                // it grows.
                place = places.emplace(key, challenge.Functions.size()).first;
                // Author, category and the reference flag come from the first file that lists the
                // function; later files do not change them.
                TPageFunction added;
                added.Name = function.Name;
                added.Author = function.Author;
                added.Category = function.Category;
                added.IsReference = IsReferenceFunction(results, function);
                added.Cells.resize(machines);
                challenge.Functions.push_back(std::move(added));
                found.emplace_back(machines, nullptr);
            }
            const size_t at = place->second;
            found[at][m] = &function;
            TPageCell& cell = challenge.Functions[at].Cells[m];
            cell.Present = true;
            cell.Validation = function.Validation;
            cell.Runs = function.Runs.size();
            // The subtraction is unsigned, so it relies on SuccessfulTotals giving no more than
            // one entry per run.
            cell.FailedRuns = cell.Runs - SuccessfulTotals(function.Runs).size();
            cell.Mean = MeanOfSuccessfulRuns(function.Runs);
            cell.Spread = SpreadOfSuccessfulRuns(function.Runs);
            cell.Extras = ExtrasOf(function);
            if (function.ExtendedValidation) {
                // The row names the function already: the summary from its count on, then the kinds.
                const std::string summary = FormatFindingsSummary(function.Name, *function.ExtendedValidation);
                // Relies on the summary beginning with the name and a separator of two characters:
                // for "Foo" the text is taken from index 5. A change of that format in
                // FormatFindingsSummary has to be followed here.
                cell.Extended = summary.substr(function.Name.size() + 2);
                std::string kinds;
                for (const auto& [kind, count] : function.ExtendedValidation->Counts)
                    kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
                if (!kinds.empty())
                    cell.Extended += " (" + kinds + ")";
            }
        }
    }

    // The first function flagged as reference is the one all ratios refer to. The iterator stays
    // valid because no function is added after this point.
    const auto reference = std::find_if(challenge.Functions.begin(), challenge.Functions.end(),
                                        [](const TPageFunction& f) { return f.IsReference; });
    if (reference != challenge.Functions.end())
        challenge.ReferenceName = reference->Name;

    for (size_t m = 0; m < machines; ++m) {
        // Written as !(mean >= fastest) so that the first real mean replaces the initial NaN. The
        // reference and functions that failed validation compete too, and cells with equal means
        // are all marked.
        double fastest = kPageNoValue;
        for (const TPageFunction& function : challenge.Functions)
            if (!std::isnan(function.Cells[m].Mean) && !(function.Cells[m].Mean >= fastest))
                fastest = function.Cells[m].Mean;
        for (TPageFunction& function : challenge.Functions)
            function.Cells[m].Fastest = !std::isnan(fastest) && function.Cells[m].Mean == fastest;
    }

    for (size_t f = 0; f < challenge.Functions.size(); ++f) {
        TPageFunction& function = challenge.Functions[f];
        std::vector<std::string> missing;
        std::vector<std::string> unranked;
        std::vector<double> ratios;
        for (size_t m = 0; m < machines; ++m) {
            TPageCell& cell = function.Cells[m];
            // Leaving here also protects the use of found[f][m] below, which is null for an absent
            // function.
            if (!cell.Present) {
                // A file without the whole challenge has its own note.
                if (challenge.PerMachine[m])
                    missing.push_back(page.Machines[m].Label);
                continue;
            }
            if (cell.Validation != TResultsValidation::NotValidated)
                ++function.ValidatedOn;
            if (cell.Validation == TResultsValidation::Failed) {
                const TResultsFunction& results = *found[f][m];
                function.Failures.push_back(
                    {m, results.FailedValidator, results.Messages.empty() ? std::string() : results.Messages.front()});
            }
            // Failed runs count as benchmarked. Being compared needs more: a successful run of
            // both this function and the reference.
            if (cell.Runs > 0)
                ++function.BenchmarkedOn;
            if (std::isnan(cell.Mean))
                continue;
            const double referenceMean =
                reference != challenge.Functions.end() ? reference->Cells[m].Mean : kPageNoValue;
            // The order matters: the reference must be known to exist before its name is used, and
            // a mean that is not above zero must be caught before the division.
            if (reference == challenge.Functions.end())
                cell.Unranked = "no function of the challenge is the reference routine";
            else if (std::isnan(referenceMean))
                cell.Unranked = "the reference " + reference->Name + " has no successful run on this machine";
            else if (!(referenceMean > 0.0))
                cell.Unranked = "the reference's mean total on this machine is 0";
            if (!cell.Unranked.empty()) {
                unranked.push_back(page.Machines[m].Label + ": " + cell.Unranked);
                continue;
            }
            // A mean of 150 against the reference's 200 gives 0.75, so below 1 is faster than the
            // reference.
            cell.Ratio = cell.Mean / referenceMean;
            ++function.ComparedOn;
            ratios.push_back(cell.Ratio);
        }
        // The geometric mean treats ratios evenly: 0.5 on one machine and 2 on another give 1,
        // where the arithmetic mean would give 1.25.
        if (function.ComparedOn > 0)
            function.Speed = GeometricMean(ratios);

        // One failure outweighs passes on other machines. The reference gets the failed verdict
        // too but is not disqualified, since the ratios still rest on it.
        if (!function.Failures.empty()) {
            function.Verdict = TResultsValidation::Failed;
            function.Disqualified = !function.IsReference;
        } else if (function.ValidatedOn > 0)
            function.Verdict = TResultsValidation::Passed;
        if (function.ComparedOn == 0)
            function.Notes.push_back(function.BenchmarkedOn == 0
                                         ? std::string("unranked: not benchmarked on any machine")
                                         : std::string("unranked: no machine has successful runs of it and of the "
                                                       "reference"));
        // These notes also go to ranked functions: one compared on M1 and M3 still says why M2 did
        // not count.
        for (const std::string& reason : unranked)
            function.Notes.push_back("not compared on " + reason);
        if (!missing.empty())
            function.Notes.push_back("missing on " + JoinTexts(missing));
    }
    // Needs Speed and Disqualified of every function, hence after the loop.
    RankFunctions(challenge.Functions);
}

}  // namespace

TPageSource PageSourceFromJson(const std::string& Text, const std::string& FileName)
{
    TPageSource source;
    source.FileName = FileName;
    // The results file reader checks the optional figures too.
    source.Report = ResultsFromJson(Text, FileName);
    return source;
}

TPageSource ReadPageSource(const std::string& FileName)
{
    return PageSourceFromJson(ReadResultsText(FileName), FileName);
}

TResultsPage GatherResultsPage(std::vector<TPageSource> Sources)
{
    TResultsPage page;
    // Taken before repeats are dropped, so it can exceed the number of machines.
    page.FileCount = Sources.size();
    for (TPageSource& source : Sources) {
        // The iterator is used before the push_back below, which could invalidate it.
        const auto same = std::find_if(page.Sources.begin(), page.Sources.end(),
                                       [&](const TPageSource& s) { return SameRun(s.Report, source.Report); });
        if (same != page.Sources.end()) {
            page.Notes.push_back(Quoted(source.FileName) + " holds the same run as " + Quoted(same->FileName) +
                                 " (the same moment, machine and runs): it is taken once");
            continue;
        }
        page.Sources.push_back(std::move(source));
    }
    // Labels are given once the repeats are gone, so they have no gaps: a file, its copy and
    // another file become M1 and M2.
    for (size_t m = 0; m < page.Sources.size(); ++m) {
        TPageMachine machine;
        machine.Label = "M" + std::to_string(m + 1);
        machine.Benchmarked = CountRuns(page.Sources[m].Report) > 0;
        page.Machines.push_back(std::move(machine));
    }

    std::vector<std::pair<size_t, std::string>> versions;
    for (size_t m = 0; m < page.Sources.size(); ++m)
        versions.emplace_back(m, page.Sources[m].Report.Machine.ProgramVersion);
    // Needs page.Machines filled, as the note names machines by label.
    NoteDisagreement(page, page.Notes, "the program version", versions);

    // Challenges by name, in the order they first appear.
    for (size_t m = 0; m < page.Sources.size(); ++m) {
        const auto& challenges = page.Sources[m].Report.Challenges;
        for (size_t c = 0; c < challenges.size(); ++c) {
            auto challenge = std::find_if(page.Challenges.begin(), page.Challenges.end(),
                                          [&](const TPageChallenge& p) { return p.Name == challenges[c].Name; });
            if (challenge == page.Challenges.end()) {
                // The insertion may move the elements, so the iterator it returns replaces the old
                // one. PerMachine gets its full length at once and can then be indexed by any m.
                challenge = page.Challenges.insert(page.Challenges.end(), TPageChallenge());
                challenge->Name = challenges[c].Name;
                challenge->PerMachine.assign(page.Sources.size(), std::nullopt);
            }
            // A name repeated within one file: its first place counts.
            if (!challenge->PerMachine[m])
                challenge->PerMachine[m] = c;
        }
    }
    // A separate loop, because PerMachine must be complete for all sources before a challenge is
    // gathered.
    for (TPageChallenge& challenge : page.Challenges) {
        std::vector<std::pair<size_t, std::string>> challengeVersions;
        std::vector<std::string> without;
        for (size_t m = 0; m < page.Sources.size(); ++m) {
            if (!challenge.PerMachine[m])
                without.push_back(page.Machines[m].Label);
            else
                challengeVersions.emplace_back(m, page.Sources[m].Report.Challenges[*challenge.PerMachine[m]].Version);
        }
        NoteDisagreement(page, challenge.Notes, "the challenge's version", challengeVersions);
        if (!without.empty())
            challenge.Notes.push_back("The challenge is not in the files of " + JoinTexts(without));
        GatherChallenge(page, challenge);
        if (challenge.ReferenceName.empty())
            challenge.Notes.push_back("No function is the reference routine (\"(RTL)\"): no function is ranked");
    }
    return page;
}
