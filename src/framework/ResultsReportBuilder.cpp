#include "framework/ResultsReportBuilder.h"

#include <cmath>

#include "platform/Cleanup.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

TResultsValidation ValidationOf(uint8_t status)
{
    switch (status) {
    case vsPassed:
        return TResultsValidation::Passed;
    case vsFailed:
        return TResultsValidation::Failed;
    default:
        return TResultsValidation::NotValidated;
    }
}

TResultsRun RunOf(const TFunctionResultRec& record)
{
    TResultsRun run;
    run.SubResults = record.SubResults;
    run.Failed = record.Total == kFailedTotal;
    run.Total = run.Failed ? std::nan("") : record.Total;
    return run;
}

}  // namespace

std::string FormatUtcMoment(std::time_t Moment)
{
    std::tm utc{};
    gmtime_r(&Moment, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

TResultsMachine DescribeThisMachine()
{
    TResultsMachine machine;
    machine.CPU = GetCPUDescription();
    machine.Processors = GetLogicalProcessorCount();
    machine.ClockMHz = GetCPUClockHz() / 1e6;
    machine.OS = GetWindowsVersion();
    machine.Compiler = GetCompilerName();
    machine.CompileFlags = GetCompileFlags();
    machine.ProgramVersion = GetProgramVersion();
    return machine;
}

TResultsReport BuildResultsReport(TZentakChallengeManager& Manager, const TZentakChallengeArray& Challenges,
                                  std::time_t Moment)
{
    TResultsReport report;
    report.Generated = FormatUtcMoment(Moment);
    report.Machine = DescribeThisMachine();
    Manager.Lock();
    Bracketed(
        [&] {
            for (TZentakChallenge* challenge : Challenges) {
                TResultsChallenge c;
                c.Name = challenge->GetName();
                c.ClassName = challenge->ClassName();
                c.Version = challenge->GetVersion();
                c.BenchmarkCount = challenge->BenchmarkCount();
                for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
                    const TZentakChallengeFunction* function = challenge->GetFunctions(i);
                    TResultsFunction f;
                    f.Name = function->Name;
                    f.Author = AuthorName(function->Author);
                    f.Category = CategoryName(function->Category);
                    f.Alignment = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function->Address) & 0xF);
                    f.Validation = ValidationOf(function->ValidationStatus);
                    const TValidationRecord* record = Manager.GetValidationRecord(function);
                    if (f.Validation == TResultsValidation::Failed && record != nullptr) {
                        f.FailedValidator = record->FailedValidator;
                        f.Messages = record->Messages;
                    }
                    for (int32_t r = 0; r < Manager.ResultCount(); ++r) {
                        const TFunctionResultRec* result = Manager.GetResult(r);
                        // A run that never finished (its request was ended) has no total.
                        if (result->Challenge == challenge && result->Function == function &&
                            !std::isnan(result->Total))
                            f.Runs.push_back(RunOf(*result));
                    }
                    f.Spread = Manager.GetSpread(challenge, const_cast<TZentakChallengeFunction*>(function));
                    c.Functions.push_back(std::move(f));
                }
                report.Challenges.push_back(std::move(c));
            }
        },
        [&] { Manager.Unlock(); });
    return report;
}
