#include "engine/WorkerUnit.h"

#include <algorithm>

#include "engine/MemoryLimit.h"
#include "platform/Exceptions.h"

namespace {

// Takes one frame of a running unit into its result; true once the unit is done. A frame that
// does not belong to a running unit raises EStreamError.
bool TakeFrame(TFrameKind kind, std::string payload, TRunningUnit& unit)
{
    TFrameReader frame(kind, std::move(payload));
    switch (kind) {
    case TFrameKind::Message:
        unit.Result.Messages.push_back(frame.Text());
        return false;
    case TFrameKind::Fatal:
        unit.Fatal = frame.Text();
        return false;
    case TFrameKind::Finding: {
        TNumberedFinding finding;
        finding.Index = frame.UInt64();
        finding.Finding.Kind = frame.Text();
        finding.Finding.Text = frame.Text();
        finding.Finding.Value = frame.Text();
        finding.Finding.Code = frame.Int();
        finding.Finding.Expected = frame.Text();
        finding.Finding.Group = frame.Text();
        const bool hasUlps = frame.Bool();
        const auto ulps = static_cast<int64_t>(frame.UInt64());
        if (hasUlps)
            finding.Finding.Ulps = ulps;
        unit.Result.Findings.push_back(std::move(finding));
        return false;
    }
    case TFrameKind::OutOfMemory:
        unit.ReachedMemoryLimit = true;
        return false;
    case TFrameKind::Done:
        unit.Result.Verdict = frame.Bool();
        unit.Result.Completed = frame.Bool();
        unit.Result.EscapedAbort = frame.Bool();
        unit.Result.Score = frame.Double();
        return true;
    default:
        throw EStreamError("Unexpected worker frame");
    }
}

void Fail(TRunningUnit& unit, const std::string& cause)
{
    unit.Outcome = TUnitOutcome::Failed;
    unit.Failure = cause;
    unit.Worker->End();
}

// A unit that reached the limit fails by it, however its worker then ended.
void FailOutOfMemory(TRunningUnit& unit)
{
    Fail(unit, OutOfMemoryCause(unit.MemoryLimitMB));
}

// A done unit's worker measured again: a worker that grew by more than the harness needs
// leaked in this unit and is not given another.
void JudgeGrowth(TRunningUnit& unit)
{
    if (unit.ReachedMemoryLimit) {
        FailOutOfMemory(unit);
        return;
    }
    if (unit.MemoryLimitMB <= 0 || unit.DataAtStart < 0)
        return;
    const int64_t now = unit.Worker->DataBytes();
    if (now < 0)
        return;
    const int64_t growth = now - unit.DataAtStart;
    if (growth > kUnitGrowthMarginBytes) {
        Fail(unit,
             "out of memory: it grew by " + std::to_string(growth / (1024 * 1024)) + " MB in one unit (limit " +
                 std::to_string(unit.MemoryLimitMB) + " MB per worker)");
        return;
    }
    // Units that each stayed within the margin may still add up: the next unit, perhaps of
    // another routine, gets a fresh worker rather than what they left behind.
    if (unit.Worker->DataAtFirstUnit >= 0 && now - unit.Worker->DataAtFirstUnit > kUnitGrowthMarginBytes)
        unit.Worker->End();
}

// Reads what the unit's worker sent and takes its frames, up to the unit's Done frame.
void TakeArrivedFrames(TRunningUnit& unit)
{
    bool open;
    try {
        open = unit.Worker->ReadAvailable();
        TFrameKind kind;
        std::string payload;
        while (unit.Outcome == TUnitOutcome::Running && unit.Worker->NextFrame(kind, payload))
            if (TakeFrame(kind, std::move(payload), unit))
                unit.Outcome = TUnitOutcome::Done;
    } catch (const EStreamError&) {
        Fail(unit, "its result pipe carried no valid frames");
        return;
    }
    if (unit.Outcome == TUnitOutcome::Done) {
        JudgeGrowth(unit);
        if (!open && unit.Outcome == TUnitOutcome::Done)
            unit.Worker->End(true);
        return;
    }
    if (open)
        return;
    const std::string how = unit.Worker->End(true);
    if (unit.ReachedMemoryLimit)
        FailOutOfMemory(unit);
    else
        Fail(unit, !unit.Fatal.empty() ? unit.Fatal : how.empty() ? "its result pipe closed" : how);
}

}  // namespace

TRunningUnit StartUnit(TWorkerProcess& worker, TFrameWriter& request, int32_t timeLimitSeconds, int32_t memoryLimitMB)
{
    TRunningUnit unit;
    unit.Worker = &worker;
    unit.TimeLimitSeconds = timeLimitSeconds;
    unit.MemoryLimitMB = memoryLimitMB;
    if (memoryLimitMB > 0) {
        unit.DataAtStart = worker.DataBytes();
        if (worker.DataAtFirstUnit < 0)
            worker.DataAtFirstUnit = unit.DataAtStart;
    }
    unit.Deadline = TUnitClock::now() + std::chrono::seconds(timeLimitSeconds);
    worker.Send(request);
    return unit;
}

void AwaitUnitFrames(const std::vector<TRunningUnit*>& units, std::chrono::milliseconds wait)
{
    TUnitClock::time_point until = TUnitClock::now() + wait;
    std::vector<const TWorkerProcess*> workers;
    workers.reserve(units.size());
    for (const TRunningUnit* unit : units) {
        workers.push_back(unit->Worker);
        until = std::min(until, unit->Deadline);
    }
    const std::vector<bool> readable = WaitForResults(workers, until);
    const TUnitClock::time_point now = TUnitClock::now();
    for (size_t k = 0; k < units.size(); ++k) {
        TRunningUnit& unit = *units[k];
        if (readable[k])
            TakeArrivedFrames(unit);
        if (unit.Outcome == TUnitOutcome::Running && now >= unit.Deadline)
            Fail(unit, "time limit of " + std::to_string(unit.TimeLimitSeconds) + " s exceeded");
    }
}

void TakeFailure(TRunningUnit& unit, const char* what, int32_t number)
{
    unit.Result.Messages.push_back(std::string("Worker process ended in ") + what + " " + std::to_string(number) +
                                   ": " + unit.Failure);
    unit.Result.Verdict = false;
    unit.Result.Completed = false;
    unit.Result.Score = -1.0;
}

bool ReplayMessages(const std::vector<std::string>& messages, TZentakChallengeCallback& callback)
{
    bool aborted = false;
    for (const std::string& message : messages) {
        try {
            callback.ReportMessage(message);
        } catch (const AbortException&) {
            aborted = true;
        }
    }
    return aborted;
}
