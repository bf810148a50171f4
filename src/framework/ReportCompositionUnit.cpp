// Report composition: the benchmark and validation reports out of the manager's results.
#include "framework/ReportCompositionUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/CalendarTime.h"
#include "platform/Cleanup.h"
#include "reports/NoiseWarning.h"
#include "reports/ReportWriterUnit.h"
#include "reports/ResultsStatistics.h"
#include "reports/Verdicts.h"
#include "sysinfo/SystemInfoUnit.h"

// Turns the manager's stored results into three texts: a benchmark report, a validation report and
// a ranking report, all sent piece by piece to a TReportWriter. A report is a section holding a
// machine table, then one nested section with a table per challenge. Number formatting is kept in
// small helpers that return an empty cell for values that do not exist. The code that walks the
// results model for rows or rankings does so between Lock and Unlock, because the rows are
// pointers into that model. The two titles here are indexed by TReportKind, so their order has to
// follow that enum's values.
const char* const ReportTitles[2] = {"Benchmark report", "Validation report"};

std::string FormatTime(double x)
{
    // NaN stands for a time that does not exist and leaves the cell empty, while an infinite time
    // stands for a failed run and is spelled out. Both are caught before rounding, so printf never
    // gets to write its own "nan" or "inf".
    if (std::isnan(x))
        return std::string();
    if (std::isinf(x))
        return "failed";
    // printf rounds halves to even; times round halves away from zero.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(x));
    return buffer;
}

// The spread comes in as a fraction and is shown in percent with one decimal. For 0.0625, times
// 1000 is 62.5, which rounds to 63 and gives 6.3%; printf alone would round 6.25 to the even 6.2.
// NaN, meaning no spread, gives an empty text.
std::string FormatSpread(double x, const TFormatSettings& Settings)
{
    if (std::isnan(x))
        return std::string();
    // Round on the tenths ourselves so a half goes away from zero, as the times do.
    return FormatWithDecimalSeparator(Settings, "%.1f%%", std::round(x * 1000.0) / 10.0);
}

namespace {

std::string AlignmentDigit(uint32_t Alignment)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // The mask keeps the index within the sixteen digits whatever value was stored, so 10 gives
    // "A" and 16 gives "0".
    return std::string(1, kDigits[Alignment & 0xF]);
}

}  // namespace

// Unlike a time, an infinite ratio is left empty just as NaN is: no ratio is ever reported as
// failed.
std::string FormatRatio(double x)
{
    if (!std::isfinite(x))
        return std::string();
    return FormatWithDecimalSeparator(FormatSettings(), "%.3f", x);
}

std::string FormatLevel(double x)
{
    const std::string text = LevelPercentText(x, FormatSettings().DecimalSeparator);
    // The percent sign is added only to a level that has a text, so a missing level leaves an
    // empty cell and not a lone "%".
    return text.empty() ? text : text + "%";
}

// Digits is meant to come from RankingDigits, once for the whole table, so that the mean and both
// interval ends of every row are shown at the same precision.
std::string FormatRankingTime(double x, int Digits)
{
    return SignificantText(x, Digits, FormatSettings().DecimalSeparator);
}

uint32_t AlignmentOf(TCodePointer Address)
{
    // The low four bits are the distance past the last 16-byte boundary: an address ending in hex
    // 38 gives 8, and 0 means the routine is 16-byte aligned.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Address) & 0xF);
}

std::string FormatAlignment(TCodePointer Address)
{
    return AlignmentDigit(AlignmentOf(Address));
}

std::string FormatReportDateTime(std::time_t Moment, const TFormatSettings& Settings)
{
    const std::tm local = LocalCalendarTime(Moment);
    return FormatDateTimeText(Settings.ShortDateFormat, local) + " " +
        FormatDateTimeText(Settings.LongTimeFormat, local);
}

namespace {

// Each part of a report is opened, filled by body and closed again, also when body fails.
template <class Body>
void WithinSection(TReportWriter& Writer, const std::string& Title, Body&& body)
{
    // The section is opened outside the bracket, so a BeginSection that throws is not followed by
    // an EndSection for a section that never opened. The table and row helpers below keep the same
    // order.
    Writer.BeginSection(Title);
    Bracketed(body, [&] { Writer.EndSection(); });
}

template <class Body>
void WithinTable(TReportWriter& Writer, Body&& body)
{
    Writer.BeginTable(std::string());
    Bracketed(body, [&] { Writer.EndTable(); });
}

template <class Body>
void WithinRow(TReportWriter& Writer, bool Header, Body&& body)
{
    Writer.BeginRow(Header);
    Bracketed(body, [&] { Writer.EndRow(); });
}

// The columns must stay in step with the cells of WriteBenchmarkRow and WriteValidationRow, as
// nothing ties a cell to its heading except its position. A challenge with 3 sub-benchmarks gets
// Name, Align, Spread, SubBench1 to SubBench3 and Benchmark, seven columns in all.
void WriteHeaderRow(TZentakChallenge* Challenge, TReportWriter& Writer, TReportKind Kind)
{
    WithinRow(Writer, true, [&] {
        Writer.AddCell("Name");
        Writer.AddCell("Align");
        if (Kind == rkBenchmark) {
            Writer.AddCell("Spread");
            const int32_t m = Challenge->BenchmarkCount();
            for (int32_t j = 1; j <= m; ++j)
                Writer.AddCell("SubBench" + std::to_string(j));
            Writer.AddCell("Benchmark");
        } else {
            Writer.AddCell("Validation");
        }
    });
}

// The worst spread over the challenge's functions; no line when no function has one.
void WriteWorstSpread(const TZentakChallengeManager& Manager, TZentakChallenge* Challenge, TReportWriter& Writer)
{
    // A flag of its own is needed because 0 is a valid spread: functions whose runs all agree
    // still produce the line with 0.0%, while functions without any spread produce none.
    bool found = false;
    double worst = 0.0;
    for (int32_t i = 0; i < Challenge->FunctionCount(); ++i) {
        const TResultsFunction* results = Manager.FunctionResults(Challenge, Challenge->GetFunctions(i));
        if (results == nullptr)
            continue;
        const double spread = SpreadCountingFailedRuns(results->Runs);
        if (std::isnan(spread))
            continue;
        if (!found || spread > worst)
            worst = spread;
        found = true;
    }
    if (found)
        Writer.WriteLine("Worst spread: " + FormatSpread(worst));
}

// The number of a rank ("=2" is 2).
size_t RankNumber(const std::string& Rank)
{
    // Skips a leading "=" before parsing, since strtoul would stop at it and return 0. An empty
    // rank also comes out as 0, so callers test for that first.
    return static_cast<size_t>(std::strtoul(Rank.c_str() + (Rank.rfind('=', 0) == 0 ? 1 : 0), nullptr, 10));
}

}  // namespace

const char* const RankingReportTitle = "Ranking report";

void TZentakChallengeManager::WriteRankingReport(const TZentakChallengeArray& Challenges, TReportWriter& Writer)
{
    WithinSection(Writer, RankingReportTitle, [&] {
        WriteMachineDescription(Writer);
        // The lock is held until the last ranking section is written, since the sections read the
        // model by reference. The bracket releases it even when the writer throws.
        Lock();
        Bracketed(
            [&] {
                bool any = false;
                // Looks through the requested challenges first, so that a report without any
                // benchmark gets one plain line in place of the noise warning and the explanation
                // of ranks.
                for (TZentakChallenge* challenge : Challenges)
                    any = any || HasResults(challenge);
                if (!any) {
                    Writer.WriteLine("Nothing was benchmarked.");
                    return;
                }
                const std::string warning = NoiseWarning(Model);
                if (!warning.empty())
                    Writer.WriteLine(warning);
                Writer.WriteLine("Ranks: 1 + the functions faster by the Mann-Whitney U test (p < 0.05), \"=\" for a "
                                 "shared rank. Interval: of the median total, at the level shown.");
                for (TZentakChallenge* challenge : Challenges) {
                    const auto at = ModelChallenges.find(challenge);
                    // ModelChallenges maps a challenge to its index in the model; one that is
                    // absent there or has no results is left out without a heading.
                    if (at == ModelChallenges.end() || !HasResults(challenge))
                        continue;
                    WriteRankingSection(Model.Challenges[at->second], Writer);
                }
            },
            [&] { Unlock(); });
    });
}

namespace {

// Sorts ranked rows before unranked ones, then by rank number, then by mean, with rows lacking a
// mean last in their group. Ranks "=2", "1", none and "=2" with means 120, 100, 90 and 110 come
// out as 100, 110, 120, 90: the unranked row stays last although it is fastest. Every row must
// have a Ranking, as it is dereferenced unchecked.
void OrderRankingRows(std::vector<const TResultsFunction*>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const TResultsFunction* a, const TResultsFunction* b) {
        const TResultsRanking& x = *a->Ranking;
        const TResultsRanking& y = *b->Ranking;
        if (x.Rank.empty() != y.Rank.empty())
            return y.Rank.empty();
        if (!x.Rank.empty() && RankNumber(x.Rank) != RankNumber(y.Rank))
            return RankNumber(x.Rank) < RankNumber(y.Rank);
        // NaN compares false both ways, which would make it equal to every mean and break the
        // strict ordering that the sort requires, so it is placed explicitly.
        if (std::isnan(x.Mean) != std::isnan(y.Mean))
            return std::isnan(y.Mean);
        return x.Mean < y.Mean;
    });
}

}  // namespace

// The result points into Challenge and is valid only while its Functions stay unchanged. Functions
// without a Ranking are dropped here, which meets the precondition of OrderRankingRows.
std::vector<const TResultsFunction*> RankingRows(const TResultsChallenge& Challenge)
{
    std::vector<const TResultsFunction*> rows;
    for (const TResultsFunction& f : Challenge.Functions)
        if (f.Ranking)
            rows.push_back(&f);
    OrderRankingRows(rows);
    return rows;
}

// Rows is taken by value because it is sorted here: the digits do not depend on the caller's
// order, and the caller's vector keeps it.
int RankingDigits(std::vector<const TResultsFunction*> Rows)
{
    OrderRankingRows(Rows);
    std::vector<TDigitsRow> digits;
    for (const TResultsFunction* f : Rows)
        digits.push_back({f->Ranking->Mean, f->Ranking->IntervalLow, f->Ranking->IntervalHigh});
    return DistinguishingDigits(digits);
}

// Both remarks can apply to one function and are then joined by "; ". A ranked function that did
// not fail validation gets an empty note.
std::string RankingNote(const TResultsFunction& Function)
{
    std::vector<std::string> parts;
    if (Function.Ranking && Function.Ranking->Rank.empty())
        parts.push_back("unranked: " + Function.Ranking->Unranked);
    // The timings rank every routine; the contest ranks only those that pass.
    if (Function.Validation == TResultsValidation::Failed)
        parts.push_back("out of the contest's ranking: failed validation");
    std::string note;
    for (const std::string& part : parts)
        note += (note.empty() ? "" : "; ") + part;
    return note;
}

void TZentakChallengeManager::WriteRankingSection(const TResultsChallenge& Challenge, TReportWriter& Writer)
{
    const std::vector<const TResultsFunction*> rows = RankingRows(Challenge);
    const int digits = RankingDigits(rows);
    const std::string title = "Ranking for " + Challenge.Name + " challenge (B&V version " + Challenge.Version + ")";
    WithinSection(Writer, title, [&] {
        WithinTable(Writer, [&] {
            Writer.AddRow({"Rank", "Function", "Author", "Mean", "Low", "High", "Level", "Runs", "Spread",
                           "Ratio to reference", "Validation", "Note"},
                          true);
            for (const TResultsFunction* f : rows) {
                const TResultsRanking& r = *f->Ranking;
                // Runs holds the failed runs too, while the ranking counts only those it used: 10
                // runs with 8 ranked are shown as "8 (2 failed)".
                const size_t failed = f->Runs.size() - r.Runs;
                const std::string runs =
                    std::to_string(r.Runs) + (failed != 0 ? " (" + std::to_string(failed) + " failed)" : std::string());
                // The twelve cells follow the header's order. The spread here covers successful
                // runs only, so for a function with failed runs it can differ from the one in the
                // benchmark report, which counts them.
                Writer.AddRow({r.Rank.empty() ? "-" : r.Rank, f->Name, f->Author, FormatRankingTime(r.Mean, digits),
                               FormatRankingTime(r.IntervalLow, digits), FormatRankingTime(r.IntervalHigh, digits),
                               FormatLevel(r.IntervalLevel), runs, FormatSpread(SpreadOfSuccessfulRuns(f->Runs)),
                               FormatRatio(r.RatioToReference), VerdictWords(f->Validation).Report, RankingNote(*f)},
                              false);
            }
        });
    });
}

void TZentakChallengeManager::WriteReport(const TZentakChallengeArray& Challenges, TReportWriter& Writer,
                                          TReportKind Kind)
{
    WithinSection(Writer, ReportTitles[Kind], [&] {
        WriteMachineDescription(Writer);
        for (TZentakChallenge* challenge : Challenges) {
            // Only the benchmark report skips challenges without results; the validation report
            // lists every requested challenge, with functions not yet validated marked as such.
            if (Kind == rkBenchmark && !HasResults(challenge))
                continue;
            WriteChallengeSection(challenge, Writer, Kind);
        }
    });
}

void TZentakChallengeManager::WriteMachineDescription(TReportWriter& Writer)
{
    WithinTable(Writer, [&] {
        Writer.AddRow({"Compiler:", GetCompilerName()}, false);
        Writer.AddRow({"Compile flags:", GetCompileFlags()}, false);
        Writer.AddRow({"CPU:", GetCPUDescription()}, false);
        Writer.AddRow({"Generated on:", FormatReportDateTime(ReportTime())}, false);
        Writer.AddRow({"Windows:", GetWindowsVersion()}, false);
        Writer.AddRow({"Version:", GetProgramVersion()}, false);
    });
}

void TZentakChallengeManager::WriteChallengeSection(TZentakChallenge* Challenge, TReportWriter& Writer,
                                                    TReportKind Kind)
{
    const std::string title = std::string(ReportTitles[Kind]) + " for " + Challenge->GetName() +
        " challenge (B&V version " + Challenge->GetVersion() + ")";
    WithinSection(Writer, title, [&] {
        if (Kind == rkBenchmark)
            WriteWorstSpread(*this, Challenge, Writer);
        WithinTable(Writer, [&] {
            WriteHeaderRow(Challenge, Writer, Kind);
            WriteResultRows(Challenge, Writer, Kind);
        });
    });
}

void TZentakChallengeManager::WriteResultRows(TZentakChallenge* Challenge, TReportWriter& Writer, TReportKind Kind)
{
    // Locked until the last row is written, because the benchmark rows collected below are
    // pointers into the model's functions and runs.
    Lock();
    Bracketed(
        [&] {
            if (Kind == rkBenchmark) {
                // Every finished run of the challenge in the order the runs took place, then by
                // total; failed runs go last by their total.
                struct TRow {
                    const TResultsFunction* Function;
                    const TResultsRun* Run;
                };
                std::vector<TRow> rows;
                const auto at = ModelChallenges.find(Challenge);
                if (at != ModelChallenges.end())
                    for (const TResultsFunction& f : Model.Challenges[at->second].Functions)
                        for (const TResultsRun& run : f.Runs)
                            rows.push_back({&f, &run});
                // Sorting by run order first and then stably by total leaves equal totals in the
                // order they ran: totals 120, 95 and 120 come out as 95, the first 120, the third
                // run's 120. Swapping the two sorts would lose the order by total.
                std::sort(rows.begin(), rows.end(),
                          [](const TRow& a, const TRow& b) { return a.Run->Order < b.Run->Order; });
                std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
                    return ReportedTotal(*a.Run) < ReportedTotal(*b.Run);
                });
                for (const TRow& row : rows)
                    WriteBenchmarkRow(*row.Function, *row.Run, Writer);
            } else {
                for (int32_t i = 0; i < Challenge->FunctionCount(); ++i)
                    WriteValidationRow(Challenge, Challenge->GetFunctions(i), Writer);
            }
        },
        [&] { Unlock(); });
}

void TZentakChallengeManager::WriteBenchmarkRow(const TResultsFunction& F, const TResultsRun& Run,
                                                TReportWriter& Writer)
{
    WithinRow(Writer, false, [&] {
        Writer.AddCell(F.Name);
        Writer.AddCell(AlignmentDigit(F.Alignment));
        // The spread belongs to the function and not to this run, so it repeats in every row of
        // the same function.
        Writer.AddCell(FormatSpread(SpreadCountingFailedRuns(F.Runs)));
        for (double score : Run.SubResults)
            Writer.AddCell(FormatTime(score));
        Writer.AddCell(FormatTime(ReportedTotal(Run)));
    });
}

void TZentakChallengeManager::WriteValidationRow(TZentakChallenge* Challenge, const TZentakChallengeFunction* F,
                                                 TReportWriter& Writer)
{
    // A function without an entry in the model gives null here and is reported as not validated,
    // so every registered function keeps its row.
    const TResultsFunction* results = FunctionResults(Challenge, F);
    WithinRow(Writer, false, [&] {
        Writer.AddCell(F->Name);
        Writer.AddCell(FormatAlignment(F->Address));
        Writer.AddCell(VerdictWords(results ? results->Validation : TResultsValidation::NotValidated).Report);
    });
}
