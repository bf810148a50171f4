/*
 * Brings up a worker child and lets a constructor succeed only once the child's first frame is
 * Ready. Start failures travel as text, where empty means success; one constructor turns that text
 * into EOSError and the other hands it to the caller. Received bytes collect in FBuffer, so frames
 * that arrive right behind Ready stay there for NextFrame.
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

}  // namespace

TWorkerProcess::TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::string failure;
    // AwaitReady runs only after a successful spawn, and its answer replaces failure. End is
    // called here because the destructor does not run when a constructor throws.
    if (!Spawn(executable, arguments, failure) || !(failure = AwaitReady()).empty()) {
        End();
        RaiseStartError(executable, failure);
    }
}

TWorkerProcess::TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments,
                               std::string& failure)
{
    // On success the assignment also clears any text the caller's string held before.
    if (Spawn(executable, arguments, failure))
        failure = AwaitReady();
    if (!failure.empty())
        End();
}

bool TWorkerProcess::Spawn(const std::string& executable, const std::vector<std::string>& arguments,
                           std::string& failure)
{
    std::vector<std::string> words{kWorkerSwitch};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return FChild.Start(executable, words, failure);
}

std::string TWorkerProcess::AwaitReady()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMilliseconds);
    TFrameKind kind;
    std::string payload;
    bool open = true;
    // The buffer is tried before the end of the pipe is looked at, so a Fatal frame that arrives
    // together with the end still gives its own text.
    for (;;) {
        try {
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
            // Exit code 0 gives no description, so the reason stays "it ended at once"; exit code
            // 3 adds " with exit(3)".
            const std::string how = End(true);
            return "it ended at once" + (how.empty() ? std::string() : " with " + how);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return "it did not start within " + std::to_string(kStartTimeoutMilliseconds / 1000) + " s";
        if (WaitForResults({this}, deadline)[0])
            open = ReadAvailable();
    }
}

// The answers stand in the order of workers, which is why AwaitReady reads element 0.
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
    // Appended even when the pipe has ended, since the last bytes may complete a frame.
    FBuffer.Append(arrived.data(), arrived.size());
    return open;
}

std::string TWorkerProcess::End(bool pipeEnded)
{
    return FChild.End(pipeEnded);
}
