// One worker process as the program sees it: a child process of the same executable with the
// worker switch, spoken to in frames over its two channels, killed when its work no longer
// matters or runs too long, and reaped with a description of how it ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/WorkerProtocol.h"
#include "platform/ChildProcess.h"

class TWorkerProcess;

// The engine's one wait for results: until something can be read from one of the workers (also
// its end) or the moment passes, whichever comes first. True for each worker that can be read.
std::vector<bool> WaitForResults(const std::vector<const TWorkerProcess*>& workers,
                                 std::chrono::steady_clock::time_point until);

class TWorkerProcess {
public:
    // Starts the executable with the worker switch and the arguments, and waits for its Ready
    // frame. An executable that cannot be started, or that ends or says anything else first,
    // raises EOSError naming it: there is no silent fall back to running in this process.
    TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments);
    // Starts it the same way; why it did not become ready goes to failure instead (empty when it
    // did): the text of its Fatal frame, or how it ended.
    TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments, std::string& failure);
    // Starts count workers the same way, all of them before waiting for the first: their
    // start-ups overlap, which matters where a process takes long to start (some 25 ms under
    // Wine). Raises the EOSError of the first constructor for the first of them, in order, that
    // did not become ready; every one started with it is ended then.
    static std::vector<std::unique_ptr<TWorkerProcess>>
    StartMany(const std::string& executable, const std::vector<std::string>& arguments, size_t count);
    // Kills the worker if it still runs and reaps it.
    ~TWorkerProcess();
    TWorkerProcess(const TWorkerProcess&) = delete;
    TWorkerProcess& operator=(const TWorkerProcess&) = delete;

    // True once End has run: the worker is gone and a new one must take its place.
    bool Ended() const { return !FChild.Open(); }
    // False when the worker's request pipe is gone.
    bool Send(TFrameWriter& frame);
    // The worker's process id.
    int64_t Pid() const { return FChild.Id(); }
    // Its data size (ProcessDataBytes); -1 once it has ended.
    int64_t DataBytes() const { return FChild.DataBytes(); }
    // Its data size when its first unit began (-1 before): what it has grown by since is what
    // its units left behind.
    int64_t DataAtFirstUnit = -1;
    // What WaitForResults waits on.
    const TChildProcess& Child() const { return FChild; }
    // Reads what has arrived without blocking; false once the pipe has ended.
    bool ReadAvailable();
    bool NextFrame(TFrameKind& kind, std::string& payload) { return FBuffer.Next(kind, payload); }
    // Ends the worker (killed unless it has ended already) and tells how it ended of its own
    // accord: "exit(3)", "abort (signal 6, Aborted)", "signal 11, Segmentation fault"; empty
    // after exit code 0 or when it had to be killed. After the result pipe has ended, pipeEnded
    // gives the worker a moment to finish its own exit first.
    std::string End(bool pipeEnded = false);

private:
    TWorkerProcess() = default;
    // Spawns the worker and waits for it to become ready; why it did not, or empty. A worker
    // that did not is ended.
    std::string StartAlone(const std::string& executable, const std::vector<std::string>& arguments);
    // Spawns the worker; false with the reason when it could not be started at all.
    bool Spawn(const std::string& executable, const std::vector<std::string>& arguments, std::string& failure);
    // Waits until each spawned worker has sent its Ready frame, or another frame or its end came
    // first; the reason goes to its failure, which stays empty for a ready one. Workers whose
    // failure is set on entry are not waited for.
    static void AwaitReady(const std::vector<TWorkerProcess*>& workers, std::vector<std::string>& failures);
    // What the start-up has come to from the frames so far and whether the pipe is still open:
    // none while it may still become ready, empty once it is, else the reason it is not.
    std::optional<std::string> StartOutcome(bool open);
    TChildProcess FChild;
    TFrameBuffer FBuffer;
};
