#include "framework/ZentakChallengeManagementUnit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "platform/Priority.h"
#include "reports/ReportWriterUnit.h"
#include "sysinfo/SystemInfoUnit.h"

const char* const ReportTitles[2] = {"Benchmark report", "Validation report"};

const TValidationStatus ValidationStatusOf[2] = {vsFailed, vsPassed};

namespace {

constexpr int32_t kMaxFailureMessages = 256;

// Runs body, then close; close runs also when body throws, and the body's exception passes on
// (unless close itself throws, which then replaces it).
template <class Body, class Close>
void Bracketed(Body&& body, Close&& close)
{
    try {
        body();
    } catch (...) {
        close();
        throw;
    }
    close();
}

std::string Format(const char* format, int a, int b, const std::string& name)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer + name;
}

} // namespace

TZentakChallengeManager::TZentakChallengeManager() : Callback(std::make_unique<TZentakChallengeCallback>())
{
    Callback->MessageHandler = [this](const std::string& text) { HandleCallbackMessage(text); };
    Callback->ProgressHandler = [this](int32_t position, int32_t max) { HandleCallbackProgress(position, max); };
}

TZentakChallengeManager::~TZentakChallengeManager()
{
    ClearResults();
}

void TZentakChallengeManager::DoBeginBenchmark(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                               int32_t Index, int32_t Count)
{
    if (OnBeginBenchmark)
        OnBeginBenchmark(this, Challenge, Function, Index, Count);
}

void TZentakChallengeManager::DoMessage(const std::string& Text)
{
    if (OnMessage)
        OnMessage(this, Text);
}

void TZentakChallengeManager::DoProgress(int32_t Position, int32_t Max)
{
    if (OnProgress)
        OnProgress(this, Position, Max);
}

void TZentakChallengeManager::DoResultsChanged(TZentakChallenge* Challenge)
{
    if (OnResultsChanged)
        OnResultsChanged(this, Challenge);
}

void TZentakChallengeManager::DoStatus(const std::string& Text, bool Busy)
{
    if (OnStatus)
        OnStatus(this, Text, Busy);
}

void TZentakChallengeManager::DoBeginValidation(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                                int32_t Index, int32_t Count)
{
    if (OnBeginValidation)
        OnBeginValidation(this, Challenge, Function, Index, Count);
}

std::time_t TZentakChallengeManager::ReportTime() const
{
    return std::time(nullptr);
}

TFunctionResultRec* TZentakChallengeManager::AddResult(TZentakChallenge* Challenge, TZentakChallengeFunction* Function)
{
    auto record = std::make_unique<TFunctionResultRec>();
    record->Challenge = Challenge;
    record->Function = Function;
    TFunctionResultRec* result = record.get();
    Lock();
    Bracketed([&] { Results.push_back(std::move(record)); }, [&] { Unlock(); });
    return result;
}

void TZentakChallengeManager::BenchmarkFunctions(TZentakChallenge* Challenge,
                                                 const TZentakChallengeFunctionArray& Functions)
{
    const auto n = static_cast<int32_t>(Functions.size());
    // Every allocation of the request happens here, before anything is timed.
    std::vector<TFunctionResultRec*> records;
    records.reserve(Functions.size());
    const auto m = static_cast<size_t>(Challenge->BenchmarkCount());
    for (TZentakChallengeFunction* function : Functions) {
        TFunctionResultRec* record = AddResult(Challenge, function);
        record->Total = std::numeric_limits<double>::quiet_NaN();
        record->SubResults.assign(m, std::numeric_limits<double>::quiet_NaN());
        records.push_back(record);
    }
    WaitForCounter();
    RaisePriority();
    Bracketed(
        [&] {
            for (int32_t i = 0; i < n; ++i) {
                DoBeginBenchmark(Challenge, Functions[static_cast<size_t>(i)], i, n);
                BenchmarkFunction(Challenge, Functions[static_cast<size_t>(i)], records[static_cast<size_t>(i)]);
            }
        },
        [&] { LowerPriority(); });
}

void TZentakChallengeManager::BenchmarkFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function,
                                                TFunctionResultRec* R)
{
    bool passed = true;
    double sum = 0.0;
    const int32_t m = Challenge->BenchmarkCount();
    for (int32_t j = 0; j < m; ++j) {
        DoStatus(Format("Running benchmark %d (of %d) on function ", j + 1, Challenge->BenchmarkCount(),
                        Function->Name),
                 true);
        Lock();
        FailureCount = 0;
        Unlock();
        const double x = Challenge->RunBenchmark(Function, j, *Callback);
        // Negative scores and NaN both mark a failed benchmark.
        if (!(x >= 0.0)) {
            passed = false;
            break;
        }
        sum += x;
        Lock();
        R->SubResults[static_cast<size_t>(j)] = x;
        Unlock();
        DoStatus(std::string(), false);
    }
    Lock();
    R->Total = passed ? sum : kFailedTotal;
    Unlock();
    DoResultsChanged(Challenge);
}

void TZentakChallengeManager::ValidateFunctions(TZentakChallenge* Challenge,
                                                const TZentakChallengeFunctionArray& Functions)
{
    const auto n = static_cast<int32_t>(Functions.size());
    for (int32_t i = 0; i < n; ++i) {
        DoBeginValidation(Challenge, Functions[static_cast<size_t>(i)], i, n);
        ValidateFunction(Challenge, Functions[static_cast<size_t>(i)]);
    }
}

void TZentakChallengeManager::ValidateFunction(TZentakChallenge* Challenge, TZentakChallengeFunction* Function)
{
    DoMessage(std::string());
    DoMessage("Validating function " + Function->Name);
    bool passed = true;
    const int32_t m = Challenge->ValidatorCount();
    for (int32_t j = 0; j < m; ++j) {
        DoStatus(Format("Running validator %d (of %d) on function ", j + 1, Challenge->ValidatorCount(),
                        Function->Name),
                 true);
        Lock();
        FailureCount = 0;
        Unlock();
        if (!Challenge->RunValidator(Function, j, *Callback)) {
            DoMessage("Validation " + std::to_string(j + 1) + " failed :(");
            passed = false;
            break;
        }
    }
    DoStatus(std::string(), false);
    Function->ValidationStatus = ValidationStatusOf[passed ? 1 : 0];
    if (passed)
        DoMessage("Validation passed");
    DoResultsChanged(Challenge);
}

void TZentakChallengeManager::HandleCallbackMessage(const std::string& Text)
{
    DoMessage(Text);
    Lock();
    const int32_t count = ++FailureCount;
    Unlock();
    // The message that reaches the cap is still passed on; then the run stops.
    if (count >= kMaxFailureMessages)
        throw AbortException("Aborting validation - too many failures");
}

void TZentakChallengeManager::HandleCallbackProgress(int32_t Position, int32_t Max)
{
    DoProgress(Position, Max);
}

void TZentakChallengeManager::WaitForCounter()
{
    const int64_t frequency = QueryPerformanceFrequencyValue();
    const int64_t target = QueryPerformanceCounterTicks() + frequency / 4;
    while (QueryPerformanceCounterTicks() < target) {
    }
}

void TZentakChallengeManager::RaisePriority()
{
    RaiseProcessPriority();
}

void TZentakChallengeManager::LowerPriority()
{
    RestoreProcessPriority();
}

int32_t TZentakChallengeManager::ResultCount() const
{
    return static_cast<int32_t>(Results.size());
}

TFunctionResultRec* TZentakChallengeManager::GetResult(int32_t Index) const
{
    if (Index < 0 || Index >= ResultCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return Results[static_cast<size_t>(Index)].get();
}

bool TZentakChallengeManager::HasResults(TZentakChallenge* Challenge) const
{
    return std::any_of(Results.begin(), Results.end(),
                       [&](const std::unique_ptr<TFunctionResultRec>& r) { return r->Challenge == Challenge; });
}

double TZentakChallengeManager::GetSpread(TZentakChallenge* Challenge, TZentakChallengeFunction* Function) const
{
    int32_t count = 0;
    double sum = 0.0;
    double lo = 0.0;
    double hi = 0.0;
    for (const auto& r : Results) {
        if (r->Challenge != Challenge || r->Function != Function || !std::isfinite(r->Total))
            continue;
        if (count == 0) {
            lo = r->Total;
            hi = r->Total;
        } else {
            lo = std::min(lo, r->Total);
            hi = std::max(hi, r->Total);
        }
        sum += r->Total;
        ++count;
    }
    if (count <= 1)
        return std::numeric_limits<double>::quiet_NaN();
    const double mean = sum / count;
    // No relative spread exists around a mean of zero.
    if (mean == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    const double deviation = std::max(hi - mean, mean - lo);
    return deviation / mean;
}

void TZentakChallengeManager::ClearResults()
{
    Lock();
    Results.clear();
    Unlock();
}

int32_t TZentakChallengeManager::CompareTotals(const TFunctionResultRec* a, const TFunctionResultRec* b)
{
    if (a == b)
        return 0;
    if (a->Total > b->Total)
        return 1;
    if (a->Total < b->Total)
        return -1;
    return 0;
}

// Report composition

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
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", std::round(x * 1000.0) / 10.0);
    std::string result = buffer;
    const size_t point = result.find('.');
    if (point != std::string::npos)
        result[point] = Settings.DecimalSeparator;
    return result;
}

std::string FormatAlignment(TCodePointer Address)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string(1, kDigits[reinterpret_cast<uintptr_t>(Address) & 0xF]);
}

namespace {

// Appends the value with at least `width` digits.
void AppendNumber(std::string& out, int value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    out += buffer;
}

// Counts how often the letter repeats from position i (case-insensitive).
size_t RunLength(const std::string& format, size_t i)
{
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    size_t n = 0;
    while (i + n < format.size() && std::tolower(static_cast<unsigned char>(format[i + n])) == letter)
        ++n;
    return n;
}

bool StartsWithAmPm(const std::string& format, size_t i)
{
    if (format.size() - i < 5)
        return false;
    std::string part = format.substr(i, 5);
    for (char& ch : part)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return part == "am/pm";
}

// The user's date and time format letters: d/dd, m/mm, yy/yyyy, h/hh, n/nn, s/ss, AM/PM and
// quoted literals; every other character stands for itself.
std::string FormatDateTimeText(const std::string& format, const std::tm& moment)
{
    const bool twelveHour = [&] {
        for (size_t i = 0; i < format.size(); ++i)
            if (StartsWithAmPm(format, i))
                return true;
        return false;
    }();
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char ch = format[i];
        if (ch == '\'' || ch == '"') {
            const size_t end = format.find(ch, i + 1);
            const size_t stop = end == std::string::npos ? format.size() : end;
            out += format.substr(i + 1, stop - i - 1);
            i = end == std::string::npos ? stop : stop + 1;
            continue;
        }
        if (StartsWithAmPm(format, i)) {
            out += moment.tm_hour < 12 ? format.substr(i, 2) : format.substr(i + 3, 2);
            i += 5;
            continue;
        }
        const size_t n = RunLength(format, i);
        switch (std::tolower(static_cast<unsigned char>(ch))) {
        case 'y':
            if (n >= 3)
                AppendNumber(out, moment.tm_year + 1900, 4);
            else
                AppendNumber(out, (moment.tm_year + 1900) % 100, 2);
            break;
        case 'm': AppendNumber(out, moment.tm_mon + 1, n >= 2 ? 2 : 1); break;
        case 'd': AppendNumber(out, moment.tm_mday, n >= 2 ? 2 : 1); break;
        case 'h': {
            int hour = moment.tm_hour;
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            AppendNumber(out, hour, n >= 2 ? 2 : 1);
            break;
        }
        case 'n': AppendNumber(out, moment.tm_min, n >= 2 ? 2 : 1); break;
        case 's': AppendNumber(out, moment.tm_sec, n >= 2 ? 2 : 1); break;
        default: out.append(n, ch); break;
        }
        i += n;
    }
    return out;
}

} // namespace

std::string FormatReportDateTime(std::time_t Moment, const TFormatSettings& Settings)
{
    std::tm local{};
    localtime_r(&Moment, &local);
    return FormatDateTimeText(Settings.ShortDateFormat, local) + " " + FormatDateTimeText(Settings.LongTimeFormat, local);
}

void TZentakChallengeManager::WriteReport(const TZentakChallengeArray& Challenges, TReportWriter& Writer,
                                          TReportKind Kind)
{
    Writer.BeginSection(ReportTitles[Kind]);
    Bracketed(
        [&] {
            WriteMachineDescription(Writer);
            for (TZentakChallenge* challenge : Challenges) {
                if (Kind == rkBenchmark && !HasResults(challenge))
                    continue;
                WriteChallengeSection(challenge, Writer, Kind);
            }
        },
        [&] { Writer.EndSection(); });
}

void TZentakChallengeManager::WriteMachineDescription(TReportWriter& Writer)
{
    Writer.BeginTable(std::string());
    Bracketed(
        [&] {
            Writer.AddRow({"Compiler:", GetCompilerName()}, false);
            Writer.AddRow({"Compile flags:", GetCompileFlags()}, false);
            Writer.AddRow({"CPU:", GetCPUDescription()}, false);
            Writer.AddRow({"Generated on:", FormatReportDateTime(ReportTime())}, false);
            Writer.AddRow({"Windows:", GetWindowsVersion()}, false);
            Writer.AddRow({"Version:", GetProgramVersion()}, false);
        },
        [&] { Writer.EndTable(); });
}

void TZentakChallengeManager::WriteChallengeSection(TZentakChallenge* Challenge, TReportWriter& Writer,
                                                    TReportKind Kind)
{
    Writer.BeginSection(std::string(ReportTitles[Kind]) + " for " + Challenge->GetName() + " challenge (B&V version " +
                        Challenge->GetVersion() + ")");
    Bracketed(
        [&] {
            if (Kind == rkBenchmark) {
                bool found = false;
                double worst = 0.0;
                for (int32_t i = 0; i < Challenge->FunctionCount(); ++i) {
                    const double spread = GetSpread(Challenge, Challenge->GetFunctions(i));
                    if (std::isnan(spread))
                        continue;
                    if (!found || spread > worst)
                        worst = spread;
                    found = true;
                }
                if (found)
                    Writer.WriteLine("Worst spread: " + FormatSpread(worst));
            }
            Writer.BeginTable(std::string());
            Bracketed(
                [&] {
                    Writer.BeginRow(true);
                    Bracketed(
                        [&] {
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
                        },
                        [&] { Writer.EndRow(); });
                    Lock();
                    Bracketed(
                        [&] {
                            if (Kind == rkBenchmark) {
                                std::vector<const TFunctionResultRec*> rows;
                                for (const auto& r : Results)
                                    if (r->Challenge == Challenge && !std::isnan(r->Total))
                                        rows.push_back(r.get());
                                std::stable_sort(rows.begin(), rows.end(),
                                                 [](const TFunctionResultRec* a, const TFunctionResultRec* b) {
                                                     return CompareTotals(a, b) < 0;
                                                 });
                                for (const TFunctionResultRec* r : rows)
                                    WriteBenchmarkRow(r, Writer);
                            } else {
                                for (int32_t i = 0; i < Challenge->FunctionCount(); ++i)
                                    WriteValidationRow(Challenge->GetFunctions(i), Writer);
                            }
                        },
                        [&] { Unlock(); });
                },
                [&] { Writer.EndTable(); });
        },
        [&] { Writer.EndSection(); });
}

void TZentakChallengeManager::WriteBenchmarkRow(const TFunctionResultRec* R, TReportWriter& Writer)
{
    Writer.BeginRow(false);
    Bracketed(
        [&] {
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
        },
        [&] { Writer.EndRow(); });
}

void TZentakChallengeManager::WriteValidationRow(const TZentakChallengeFunction* F, TReportWriter& Writer)
{
    Writer.BeginRow(false);
    Bracketed(
        [&] {
            Writer.AddCell(F->Name);
            Writer.AddCell(FormatAlignment(F->Address));
            switch (F->ValidationStatus) {
            case vsFailed: Writer.AddCell("FAILED"); break;
            case vsPassed: Writer.AddCell("passed"); break;
            default: Writer.AddCell(std::string()); break;
            }
        },
        [&] { Writer.EndRow(); });
}
