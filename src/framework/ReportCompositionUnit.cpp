// Report composition: the benchmark and validation reports out of the manager's results.
#include "framework/ReportCompositionUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "framework/ZentakChallengeManagementUnit.h"
#include "platform/Cleanup.h"
#include "reports/ReportWriterUnit.h"
#include "sysinfo/SystemInfoUnit.h"

const char* const ReportTitles[2] = {"Benchmark report", "Validation report"};

std::string FormatTime(double x)
{
    if (std::isnan(x))
        return std::string();
    if (std::isinf(x))
        return "failed";
    // printf rounds halves to even; times round halves away from zero.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(x));
    return buffer;
}

std::string FormatSpread(double x, const TFormatSettings& Settings)
{
    if (std::isnan(x))
        return std::string();
    // Round on the tenths ourselves so a half goes away from zero, as the times do.
    return FormatWithDecimalSeparator(Settings, "%.1f%%", std::round(x * 1000.0) / 10.0);
}

std::string FormatAlignment(TCodePointer Address)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string(1, kDigits[reinterpret_cast<uintptr_t>(Address) & 0xF]);
}

std::string FormatReportDateTime(std::time_t Moment, const TFormatSettings& Settings)
{
    std::tm local{};
    localtime_r(&Moment, &local);
    return FormatDateTimeText(Settings.ShortDateFormat, local) + " " +
        FormatDateTimeText(Settings.LongTimeFormat, local);
}

namespace {

// Each part of a report is opened, filled by body and closed again, also when body fails.
template <class Body>
void WithinSection(TReportWriter& Writer, const std::string& Title, Body&& body)
{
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
    bool found = false;
    double worst = 0.0;
    for (int32_t i = 0; i < Challenge->FunctionCount(); ++i) {
        const double spread = Manager.GetSpread(Challenge, Challenge->GetFunctions(i));
        if (std::isnan(spread))
            continue;
        if (!found || spread > worst)
            worst = spread;
        found = true;
    }
    if (found)
        Writer.WriteLine("Worst spread: " + FormatSpread(worst));
}

}  // namespace

void TZentakChallengeManager::WriteReport(const TZentakChallengeArray& Challenges, TReportWriter& Writer,
                                          TReportKind Kind)
{
    WithinSection(Writer, ReportTitles[Kind], [&] {
        WriteMachineDescription(Writer);
        for (TZentakChallenge* challenge : Challenges) {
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
    Lock();
    Bracketed(
        [&] {
            if (Kind == rkBenchmark) {
                std::vector<const TFunctionResultRec*> rows;
                for (const auto& r : Results)
                    if (r->Challenge == Challenge && !std::isnan(r->Total))
                        rows.push_back(r.get());
                std::stable_sort(
                    rows.begin(), rows.end(),
                    [](const TFunctionResultRec* a, const TFunctionResultRec* b) { return CompareTotals(a, b) < 0; });
                for (const TFunctionResultRec* r : rows)
                    WriteBenchmarkRow(r, Writer);
            } else {
                for (int32_t i = 0; i < Challenge->FunctionCount(); ++i)
                    WriteValidationRow(Challenge->GetFunctions(i), Writer);
            }
        },
        [&] { Unlock(); });
}

void TZentakChallengeManager::WriteBenchmarkRow(const TFunctionResultRec* R, TReportWriter& Writer)
{
    WithinRow(Writer, false, [&] {
        Writer.AddCell(R->Function->Name);
        Writer.AddCell(FormatAlignment(R->Function->Address));
        Writer.AddCell(FormatSpread(GetSpread(R->Challenge, R->Function)));
        const int32_t m = R->Challenge->BenchmarkCount();
        for (int32_t j = 0; j < m; ++j) {
            const auto index = static_cast<size_t>(j);
            Writer.AddCell(FormatTime(index < R->SubResults.size() ? R->SubResults[index]
                                                                   : std::numeric_limits<double>::quiet_NaN()));
        }
        Writer.AddCell(FormatTime(R->Total));
    });
}

void TZentakChallengeManager::WriteValidationRow(const TZentakChallengeFunction* F, TReportWriter& Writer)
{
    WithinRow(Writer, false, [&] {
        Writer.AddCell(F->Name);
        Writer.AddCell(FormatAlignment(F->Address));
        switch (F->ValidationStatus) {
        case vsFailed:
            Writer.AddCell("FAILED");
            break;
        case vsPassed:
            Writer.AddCell("passed");
            break;
        default:
            Writer.AddCell(std::string());
            break;
        }
    });
}
