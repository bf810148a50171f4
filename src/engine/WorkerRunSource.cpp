#include "engine/WorkerRunSource.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include "engine/WorkerProcess.h"
#include "engine/WorkerProtocol.h"
#include "framework/CandidateLibraryUnit.h"
#include "platform/Exceptions.h"

namespace {

using TClock = std::chrono::steady_clock;

// How long one wait for results lasts at most, so deadlines and progress stay current.
constexpr int kPumpMilliseconds = 200;
constexpr int kIdleMilliseconds = 40;

struct TUnitResult {
    std::vector<std::string> Messages;
    bool Verdict = false;
    bool Completed = false;
    bool EscapedAbort = false;
    double Score = -1.0;
};

enum class TUnitState : uint8_t { Pending, Running, Finished, Cancelled };

struct TUnit {
    int32_t Function = 0;
    int32_t Validator = 0;
    int32_t Chunk = 0;
    int32_t Chunks = 1;
    TUnitState State = TUnitState::Pending;
    TUnitResult Result;
};

struct TSlot {
    std::unique_ptr<TWorkerProcess> Process;
    int32_t Unit = -1;
    TClock::time_point Deadline;
    std::string Fatal;
};

// One validator's run put together from its chunks, in order, up to the first chunk that did
// not run to its end: the serial run would not have gone past that point.
struct TMergedRun {
    std::vector<std::string> Messages;
    bool Verdict = true;
    bool EscapedAbort = false;
    // The chunk after which the run stopped; later chunks no longer matter.
    int32_t StoppedAfter = INT32_MAX;
};

// Messages of one run that the manager passes on before it aborts the run.
constexpr auto kRunMessageCap = static_cast<size_t>(kMaxRunMessages);

// Takes one frame of a running unit into its result; true once the unit is done. A frame that
// does not belong to a running unit raises EStreamError.
bool TakeFrame(TFrameKind kind, std::string payload, TUnitResult& result, std::string& fatal)
{
    TFrameReader frame(kind, std::move(payload));
    switch (kind) {
    case TFrameKind::Message:
        result.Messages.push_back(frame.Text());
        return false;
    case TFrameKind::Fatal:
        fatal = frame.Text();
        return false;
    case TFrameKind::Done:
        result.Verdict = frame.Bool();
        result.Completed = frame.Bool();
        result.EscapedAbort = frame.Bool();
        result.Score = frame.Double();
        return true;
    default:
        throw EStreamError("Unexpected worker frame");
    }
}

std::string DescribeEnd(const std::string& how)
{
    return how.empty() ? "its result pipe closed" : how;
}

// The replay of one run through the manager's callback: every message is passed on, as the
// worker passed it on; the manager's abort at the cap is kept for the end, as the guarded
// runner would have met it.
bool Replay(const std::vector<std::string>& messages, TZentakChallengeCallback& callback)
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

}  // namespace

int32_t DefaultJobCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

std::string OwnExecutable()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        RaiseLastOSError("readlink /proc/self/exe");
    return std::string(path, static_cast<size_t>(length));
}

std::vector<std::string> LibraryArguments(const std::vector<std::string>& libraries)
{
    std::vector<std::string> arguments;
    for (const std::string& library : libraries) {
        arguments.push_back("-l");
        arguments.push_back(library);
    }
    return arguments;
}

std::string TryCandidateLibraries(const TEngineSettings& settings, const std::vector<std::string>& libraries)
{
    std::string failure;
    const std::string executable = settings.WorkerExecutable.empty() ? OwnExecutable() : settings.WorkerExecutable;
    TWorkerProcess trial(executable, LibraryArguments(libraries), failure);
    return failure;
}

void LoadCandidateLibraryAfterTrial(const TEngineSettings& settings, const std::string& fileName)
{
    if (fileName.empty())
        throw ECandidateLibraryError("-l needs the file name of a candidate library");
    std::vector<std::string> libraries = LoadedCandidateLibraries();
    libraries.push_back(fileName);
    const std::string failure = TryCandidateLibraries(settings, libraries);
    if (!failure.empty()) {
        // The loader's own refusal names the file already.
        if (failure.rfind("Candidate library \"", 0) == 0)
            throw ECandidateLibraryError(failure);
        throw ECandidateLibraryError("Candidate library \"" + fileName +
                                     "\" refused: loading it in a trial process failed: " + failure);
    }
    LoadCandidateLibrary(fileName);
}

struct TWorkerRunSource::TState {
    TEngineSettings Settings;
    TZentakChallenge* Challenge = nullptr;
    std::vector<TZentakChallengeFunction*> Functions;
    std::vector<TUnit> Units;
    // FirstUnit[function][validator]: the unit of its first chunk; the others follow it.
    std::vector<std::vector<int32_t>> FirstUnit;
    // The order of dispatch: validator by validator over all functions, so that the quick first
    // validators, which most faulty routines fail, run first and spare the work after them.
    std::vector<int32_t> Order;
    size_t NextInOrder = 0;
    std::vector<TSlot> Slots;
    int32_t SettledUnits = 0;
    int32_t ReportedProgress = -1;
    std::unique_ptr<TWorkerProcess> BenchmarkWorker;
    bool CancelRequested = false;

    std::unique_ptr<TWorkerProcess> StartWorker()
    {
        return std::make_unique<TWorkerProcess>(Settings.WorkerExecutable, Settings.WorkerArguments);
    }

    std::optional<TMergedRun> Merge(int32_t function, int32_t validator) const
    {
        const int32_t first = FirstUnit[static_cast<size_t>(function)][static_cast<size_t>(validator)];
        const int32_t chunks = Units[static_cast<size_t>(first)].Chunks;
        TMergedRun merged;
        for (int32_t c = 0; c < chunks; ++c) {
            const TUnit& unit = Units[static_cast<size_t>(first + c)];
            if (unit.State != TUnitState::Finished)
                return std::nullopt;
            merged.Messages.insert(merged.Messages.end(), unit.Result.Messages.begin(), unit.Result.Messages.end());
            merged.Verdict = merged.Verdict && unit.Result.Verdict;
            merged.EscapedAbort = merged.EscapedAbort || unit.Result.EscapedAbort;
            if (chunks > 1 && (!unit.Result.Completed || merged.Messages.size() >= kRunMessageCap)) {
                merged.Verdict = false;
                merged.StoppedAfter = c;
                break;
            }
        }
        if (chunks > 1 && merged.Messages.size() > kRunMessageCap)
            merged.Messages.resize(kRunMessageCap);
        return merged;
    }

    void Cancel(int32_t index)
    {
        TUnit& unit = Units[static_cast<size_t>(index)];
        if (unit.State == TUnitState::Running) {
            for (TSlot& slot : Slots)
                if (slot.Unit == index) {
                    slot.Process.reset();
                    slot.Unit = -1;
                    slot.Fatal.clear();
                }
        }
        if (unit.State == TUnitState::Pending || unit.State == TUnitState::Running) {
            unit.State = TUnitState::Cancelled;
            ++SettledUnits;
        }
    }

    // What no longer matters once a unit has finished: the chunks after a stop, and every later
    // validator of a function that has failed.
    void CancelWhatNoLongerMatters(const TUnit& finished)
    {
        const std::optional<TMergedRun> merged = Merge(finished.Function, finished.Validator);
        if (!merged)
            return;
        const int32_t first =
            FirstUnit[static_cast<size_t>(finished.Function)][static_cast<size_t>(finished.Validator)];
        for (int32_t c = merged->StoppedAfter == INT32_MAX ? finished.Chunks : merged->StoppedAfter + 1;
             c < finished.Chunks; ++c)
            Cancel(first + c);
        if (merged->Verdict)
            return;
        const auto& units = FirstUnit[static_cast<size_t>(finished.Function)];
        for (size_t j = static_cast<size_t>(finished.Validator) + 1; j < units.size(); ++j)
            for (int32_t c = 0; c < Units[static_cast<size_t>(units[j])].Chunks; ++c)
                Cancel(units[j] + c);
    }

    void Finish(TSlot& slot, TUnitResult result)
    {
        TUnit& unit = Units[static_cast<size_t>(slot.Unit)];
        slot.Unit = -1;
        slot.Fatal.clear();
        unit.Result = std::move(result);
        unit.State = TUnitState::Finished;
        ++SettledUnits;
        CancelWhatNoLongerMatters(unit);
    }

    // The unit's worker has ended under it, or must be ended: the unit fails with the cause.
    void FailRunningUnit(TSlot& slot, const std::string& cause)
    {
        TUnit& unit = Units[static_cast<size_t>(slot.Unit)];
        TUnitResult result = std::move(unit.Result);
        result.Messages.push_back("Worker process ended in validator " + std::to_string(unit.Validator + 1) + ": " +
                                  cause);
        result.Verdict = false;
        result.Completed = false;
        slot.Process.reset();
        Finish(slot, std::move(result));
    }

    void Dispatch()
    {
        for (TSlot& slot : Slots) {
            if (slot.Unit >= 0)
                continue;
            while (NextInOrder < Order.size() &&
                   Units[static_cast<size_t>(Order[NextInOrder])].State != TUnitState::Pending)
                ++NextInOrder;
            if (NextInOrder == Order.size())
                return;
            const int32_t index = Order[NextInOrder++];
            TUnit& unit = Units[static_cast<size_t>(index)];
            if (!slot.Process)
                slot.Process = StartWorker();
            TFrameWriter request(TFrameKind::Validate);
            request.Add(Challenge->ClassName())
                .Add(Functions[static_cast<size_t>(unit.Function)]->Name)
                .Add(unit.Validator)
                .Add(unit.Chunk)
                .Add(unit.Chunks);
            unit.State = TUnitState::Running;
            slot.Unit = index;
            slot.Deadline = TClock::now() + std::chrono::seconds(Settings.TimeLimitSeconds);
            // A worker that cannot take the request has ended; the next read tells how.
            slot.Process->Send(request);
        }
    }

    // Reads what one worker sent; false when its pipe has ended.
    bool Collect(TSlot& slot)
    {
        const bool open = slot.Process->ReadAvailable();
        TFrameKind kind;
        std::string payload;
        while (slot.Unit >= 0 && slot.Process->NextFrame(kind, payload)) {
            TUnitResult& result = Units[static_cast<size_t>(slot.Unit)].Result;
            if (TakeFrame(kind, std::move(payload), result, slot.Fatal))
                Finish(slot, std::move(result));
        }
        return open;
    }

    int WaitMilliseconds() const { return Settings.Idle ? kIdleMilliseconds : kPumpMilliseconds; }

    // Between two waits: the idle hook, and the end of a cancelled request.
    void BetweenWaits()
    {
        if (Settings.Idle)
            Settings.Idle();
        if (CancelRequested) {
            CancelRequested = false;
            Slots.clear();
            BenchmarkWorker.reset();
            throw EAbort("Operation aborted");
        }
    }

    void Pump(TZentakChallengeCallback& callback)
    {
        BetweenWaits();
        Dispatch();
        std::vector<pollfd> waits;
        std::vector<TSlot*> waiting;
        TClock::time_point nearest = TClock::now() + std::chrono::milliseconds(WaitMilliseconds());
        for (TSlot& slot : Slots)
            if (slot.Unit >= 0) {
                waits.push_back(pollfd{slot.Process->ResultHandle(), POLLIN, 0});
                waiting.push_back(&slot);
                nearest = std::min(nearest, slot.Deadline);
            }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - TClock::now()).count();
        if (poll(waits.data(), waits.size(), static_cast<int>(std::max<int64_t>(0, left))) < 0 && errno != EINTR)
            RaiseLastOSError("poll");
        const TClock::time_point now = TClock::now();
        for (size_t k = 0; k < waiting.size(); ++k) {
            TSlot& slot = *waiting[k];
            if (slot.Unit < 0)
                continue;  // cancelled by an earlier slot's result
            if (waits[k].revents != 0) {
                bool open;
                try {
                    open = Collect(slot);
                } catch (const EStreamError&) {
                    FailRunningUnit(slot, "its result pipe carried no valid frames");
                    continue;
                }
                if (!open) {
                    if (slot.Unit >= 0) {
                        const std::string how = slot.Process->End(true);
                        FailRunningUnit(slot, slot.Fatal.empty() ? DescribeEnd(how) : slot.Fatal);
                    } else {
                        slot.Process.reset();
                    }
                    continue;
                }
            }
            if (slot.Unit >= 0 && now >= slot.Deadline)
                FailRunningUnit(slot, "time limit of " + std::to_string(Settings.TimeLimitSeconds) + " s exceeded");
        }
        const auto total = static_cast<int32_t>(Units.size());
        if (SettledUnits != ReportedProgress) {
            ReportedProgress = SettledUnits;
            callback.ReportProgress(SettledUnits, total);
        }
    }

    void EndWorkers()
    {
        Slots.clear();
        Units.clear();
        FirstUnit.clear();
        Order.clear();
        NextInOrder = 0;
        Functions.clear();
        Challenge = nullptr;
    }
};

TWorkerRunSource::TWorkerRunSource(TEngineSettings settings) : FState(std::make_unique<TState>())
{
    FState->Settings = std::move(settings);
    if (FState->Settings.WorkerExecutable.empty())
        FState->Settings.WorkerExecutable = OwnExecutable();
    FState->Settings.Jobs = std::max(1, FState->Settings.Jobs);
}

TWorkerRunSource::~TWorkerRunSource() = default;

void TWorkerRunSource::BeginValidation(TZentakChallenge* challenge,
                                       const std::vector<TZentakChallengeFunction*>& functions)
{
    TState& s = *FState;
    s.EndWorkers();
    s.Challenge = challenge;
    s.Functions = functions;
    s.SettledUnits = 0;
    s.ReportedProgress = -1;
    const int32_t validators = challenge->ValidatorCount();
    s.FirstUnit.assign(functions.size(), std::vector<int32_t>(static_cast<size_t>(validators)));
    for (size_t i = 0; i < functions.size(); ++i)
        for (int32_t j = 0; j < validators; ++j) {
            const int32_t chunks = std::max(1, challenge->ValidatorChunkCount(j));
            s.FirstUnit[i][static_cast<size_t>(j)] = static_cast<int32_t>(s.Units.size());
            for (int32_t c = 0; c < chunks; ++c)
                s.Units.push_back(TUnit{static_cast<int32_t>(i), j, c, chunks, TUnitState::Pending, {}});
        }
    s.Order.resize(s.Units.size());
    for (size_t k = 0; k < s.Units.size(); ++k)
        s.Order[k] = static_cast<int32_t>(k);
    std::stable_sort(s.Order.begin(), s.Order.end(), [&s](int32_t a, int32_t b) {
        return s.Units[static_cast<size_t>(a)].Validator < s.Units[static_cast<size_t>(b)].Validator;
    });
    s.Slots.resize(static_cast<size_t>(std::min<int64_t>(s.Settings.Jobs, static_cast<int64_t>(s.Units.size()))));
}

bool TWorkerRunSource::RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                    TZentakChallengeCallback& callback)
{
    TState& s = *FState;
    const auto at = std::find(s.Functions.begin(), s.Functions.end(), function);
    if (challenge != s.Challenge || at == s.Functions.end())
        return TRunSource::RunValidator(challenge, function, index, callback);
    const auto i = static_cast<int32_t>(at - s.Functions.begin());
    std::optional<TMergedRun> merged;
    while (!(merged = s.Merge(i, index)))
        s.Pump(callback);
    const bool aborted = Replay(merged->Messages, callback);
    if (merged->EscapedAbort)
        throw AbortException("Aborting validation - too many failures");
    return merged->Verdict && !aborted;
}

void TWorkerRunSource::EndValidation()
{
    FState->EndWorkers();
}

void TWorkerRunSource::BeginBenchmarks(TZentakChallenge*) {}

double TWorkerRunSource::RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                      TZentakChallengeCallback& callback)
{
    TState& s = *FState;
    if (!s.BenchmarkWorker)
        s.BenchmarkWorker = s.StartWorker();
    TWorkerProcess& worker = *s.BenchmarkWorker;
    TFrameWriter request(TFrameKind::Benchmark);
    request.Add(challenge->ClassName()).Add(function->Name).Add(index);
    worker.Send(request);
    const TClock::time_point deadline = TClock::now() + std::chrono::seconds(s.Settings.TimeLimitSeconds);
    TUnitResult result;
    std::string fatal;
    std::string cause;
    bool done = false;
    while (!done && cause.empty()) {
        s.BetweenWaits();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0) {
            cause = "time limit of " + std::to_string(s.Settings.TimeLimitSeconds) + " s exceeded";
            break;
        }
        pollfd wait{worker.ResultHandle(), POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(std::min<int64_t>(left, s.WaitMilliseconds()))) <= 0)
            continue;
        bool open;
        try {
            open = worker.ReadAvailable();
            TFrameKind kind;
            std::string payload;
            while (!done && worker.NextFrame(kind, payload))
                done = TakeFrame(kind, std::move(payload), result, fatal);
        } catch (const EStreamError&) {
            cause = "its result pipe carried no valid frames";
            break;
        }
        if (!done && !open)
            cause = fatal.empty() ? DescribeEnd(worker.End(true)) : fatal;
    }
    if (!done) {
        s.BenchmarkWorker.reset();
        result.Messages.push_back("Worker process ended in benchmark " + std::to_string(index + 1) + ": " + cause);
        result.Score = -1.0;
    }
    const bool aborted = Replay(result.Messages, callback);
    if (result.EscapedAbort || aborted)
        throw AbortException("Aborting validation - too many failures");
    return result.Score;
}

void TWorkerRunSource::EndBenchmarks()
{
    FState->BenchmarkWorker.reset();
}

void TWorkerRunSource::RequestCancel()
{
    FState->CancelRequested = true;
}
