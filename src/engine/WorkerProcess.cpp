/*
 * Starts worker processes and decides whether each came up. A single start goes through StartAlone
 * and a group through StartMany, but AwaitReady does the waiting for both: it asks StartOutcome
 * what the buffered frames say, waits for more output or the deadline, and reads what came. A
 * reason travels as a string, empty meaning success, and becomes an EOSError only in the throwing
 * constructor and StartMany. Bytes that arrive behind the Ready frame stay in FBuffer for
 * NextFrame.
 */
#include "engine/WorkerProcess.h"

#include <chrono>

#include "platform/Exceptions.h"

namespace {

// How long a worker may take to start before it counts as one that cannot be started.
constexpr int kStartTimeoutMilliseconds = 30000;

[[noreturn]] void RaiseStartError(const std::string& executable, const std::string& reason, int code = 0)
{
    throw EOSError("Cannot start the worker process \"" + executable + "\": " + reason, code);
}

// The worker switch, then the arguments.
std::vector<std::string> WorkerWords(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{kWorkerSwitch};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

}  // namespace

TWorkerProcess::TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments)
{
    const std::string failure = StartAlone(executable, arguments);
    if (!failure.empty())
        RaiseStartError(executable, failure);
}

TWorkerProcess::TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments,
                               std::string& failure)
{
    failure = StartAlone(executable, arguments);
}

std::string TWorkerProcess::StartAlone(const std::string& executable, const std::vector<std::string>& arguments)
{
    // A list of one, because AwaitReady works on lists. A failed Spawn leaves its reason in the
    // same entry and skips the wait.
    std::vector<std::string> failure(1);
    if (Spawn(executable, arguments, failure[0]))
        AwaitReady({this}, failure);
    // After a timeout or a wrong first frame the process may still run. The throwing constructor
    // never reaches its own destructor, and the other one returns normally, so the worker is ended
    // here for both.
    if (!failure[0].empty())
        End();
    return failure[0];
}

std::vector<std::unique_ptr<TWorkerProcess>>
TWorkerProcess::StartMany(const std::string& executable, const std::vector<std::string>& arguments, size_t count)
{
    std::vector<std::unique_ptr<TWorkerProcess>> workers;
    // Plain pointers to objects that workers owns, index for index. The objects live on the heap,
    // so they stay in place when the vector grows.
    std::vector<TWorkerProcess*> started;
    std::vector<TChildProcess*> children;
    for (size_t k = 0; k < count; ++k) {
        workers.push_back(std::unique_ptr<TWorkerProcess>(new TWorkerProcess()));
        started.push_back(workers.back().get());
        children.push_back(&workers.back()->FChild);
    }
    std::vector<std::string> failures(count);
    StartChildren(children, executable, WorkerWords(arguments), failures);
    AwaitReady(started, failures);
    // The workers go with the error, ended by their destructors.
    for (const std::string& failure : failures)
        if (!failure.empty())
            RaiseStartError(executable, failure);
    return workers;
}

bool TWorkerProcess::Spawn(const std::string& executable, const std::vector<std::string>& arguments,
                           std::string& failure)
{
    return FChild.Start(executable, WorkerWords(arguments), failure);
}

std::optional<std::string> TWorkerProcess::StartOutcome(bool open)
{
    TFrameKind kind;
    std::string payload;
    try {
        // Frames are looked at before the pipe's end, so a worker that sent Fatal and then exited
        // is reported with its cause rather than its exit code. The first frame alone decides.
        if (FBuffer.Next(kind, payload)) {
            if (kind == TFrameKind::Ready)
                return std::string();
            if (kind == TFrameKind::Fatal)
                return TFrameReader(kind, std::move(payload)).Text();
            return "it did not answer as a worker";
        }
    } catch (const EStreamError&) {
        return "it did not answer as a worker";
    }
    if (!open) {
        // An exit code of 3 reads "it ended at once with exit(3)"; after exit code 0 the
        // description is empty and the "with" is left out.
        const std::string how = End(true);
        return "it ended at once" + (how.empty() ? std::string() : " with " + how);
    }
    return std::nullopt;
}

void TWorkerProcess::AwaitReady(const std::vector<TWorkerProcess*>& workers, std::vector<std::string>& failures)
{
    // One deadline for the whole group, on a clock that changes of the system time do not move.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMilliseconds);
    // Taken as open until a read says otherwise; a false here would make the first round treat a
    // worker that has sent nothing yet as ended.
    std::vector<bool> open(workers.size(), true);
    std::vector<bool> settled(workers.size());
    for (size_t k = 0; k < workers.size(); ++k)
        settled[k] = !failures[k].empty();
    std::vector<size_t> waiting;
    std::vector<const TWorkerProcess*> waited;
    for (;;) {
        waiting.clear();
        waited.clear();
        for (size_t k = 0; k < workers.size(); ++k) {
            if (settled[k])
                continue;
            // An outcome that holds an empty string means ready: it settles the worker and leaves
            // its failure empty. No outcome at all means keep waiting.
            if (std::optional<std::string> outcome = workers[k]->StartOutcome(open[k])) {
                failures[k] = std::move(*outcome);
                settled[k] = true;
                continue;
            }
            waiting.push_back(k);
            waited.push_back(workers[k]);
        }
        if (waiting.empty())
            return;
        // Checked after the outcomes, so a Ready frame read in the last wait still counts.
        if (std::chrono::steady_clock::now() >= deadline) {
            for (const size_t k : waiting)
                failures[k] = "it did not start within " + std::to_string(kStartTimeoutMilliseconds / 1000) + " s";
            return;
        }
        const std::vector<bool> readable = WaitForResults(waited, deadline);
        // The answers follow waited, not workers. With worker 0 of three settled, waiting is {1,
        // 2} and readable[0] speaks of worker 1.
        for (size_t j = 0; j < waiting.size(); ++j)
            if (readable[j])
                open[waiting[j]] = workers[waiting[j]]->ReadAvailable();
    }
}

std::vector<bool> WaitForResults(const std::vector<const TWorkerProcess*>& workers,
                                 std::chrono::steady_clock::time_point until)
{
    std::vector<const TChildProcess*> children;
    children.reserve(workers.size());
    for (const TWorkerProcess* worker : workers)
        children.push_back(&worker->Child());
    return WaitForChildOutput(children, until);
}

TWorkerProcess::~TWorkerProcess()
{
    End();
}

bool TWorkerProcess::Send(TFrameWriter& frame)
{
    return FChild.Send(frame.Bytes());
}

bool TWorkerProcess::ReadAvailable()
{
    std::string arrived;
    const bool open = FChild.ReadAvailable(arrived);
    // Appended even when the pipe has ended, so that the last frames before the end can still be
    // taken.
    FBuffer.Append(arrived.data(), arrived.size());
    return open;
}

std::string TWorkerProcess::End(bool pipeEnded)
{
    return FChild.End(pipeEnded);
}
