/*
 * Turns what a manager has recorded into a results report, its JSON text and a saved file, each
 * step building on the one before. The walk goes over the given challenges and looks up each
 * function in the manager's model, so a function that never ran still gets an entry. The manager's
 * lock is held only while its model is copied, not while the machine is described or the file is
 * written.
 */
#include "framework/ResultsReportBuilder.h"

#include "framework/ZentakChallengeUnit.h"
#include "platform/AtomicFileSave.h"
#include "platform/CalendarTime.h"
#include "platform/Cleanup.h"
#include "sysinfo/SystemInfoUnit.h"

std::string FormatUtcMoment(std::time_t Moment)
{
    const std::tm utc = UniversalCalendarTime(Moment);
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
            // The pinned processor comes from the manager's model, which took it from its run
            // source; DescribeThisMachine does not fill it in.
            report.Machine.BenchmarkProcessor = Manager.ResultsModel().Machine.BenchmarkProcessor;
            for (TZentakChallenge* challenge : Challenges) {
                TResultsChallenge c = DescribeChallenge(*challenge);
                for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
                    const TZentakChallengeFunction* function = challenge->GetFunctions(i);
                    const TResultsFunction* results = Manager.FunctionResults(challenge, function);
                    // The results are copied while the lock is held, because the pointer leads
                    // into the manager's own model. Null means the model has no entry for this
                    // pair.
                    c.Functions.push_back(results ? *results : DescribeFunction(*function));
                }
                report.Challenges.push_back(std::move(c));
            }
        },
        [&] { Manager.Unlock(); });
    return report;
}

std::string ResultsJsonOf(TZentakChallengeManager& Manager)
{
    return ResultsToJson(BuildResultsReport(Manager, GetChallenges(), std::time(nullptr)));
}

void SaveResultsJson(const std::string& FileName, TZentakChallengeManager& Manager)
{
    const std::string text = ResultsJsonOf(Manager);
    SaveFileAtomically(FileName, text.data(), text.size());
}
