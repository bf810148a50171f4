// One worker process as the program sees it: started with posix_spawn (never fork, since the
// window process has other threads), spoken to over two pipes, ended with SIGKILL when its
// work no longer matters or runs too long, and reaped with a description of how it ended.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/WorkerProtocol.h"

// The engine's one wait for results: until something can be read on one of the handles (also
// their end) or the moment passes, whichever comes first. True for each handle that can be read.
std::vector<bool> WaitForResults(const std::vector<int>& handles, std::chrono::steady_clock::time_point until);

// This process's own executable: the default worker program.
std::string OwnExecutable();

class TWorkerProcess {
public:
    // Starts the executable with the worker switch and the arguments, and waits for its Ready
    // frame. An executable that cannot be started, or that ends or says anything else first,
    // raises EOSError naming it: there is no silent fall back to running in this process.
    TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments);
    // Starts it the same way; why it did not become ready goes to failure instead (empty when it
    // did): the text of its Fatal frame, or how it ended.
    TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments, std::string& failure);
    // Kills the worker if it still runs and reaps it.
    ~TWorkerProcess();
    TWorkerProcess(const TWorkerProcess&) = delete;
    TWorkerProcess& operator=(const TWorkerProcess&) = delete;

    // True once End has run: the worker is gone and a new one must take its place.
    bool Ended() const { return FResults < 0; }
    // False when the worker's request pipe is gone.
    bool Send(TFrameWriter& frame);
    // The worker's process id.
    pid_t Pid() const { return FPid; }
    // Its data size when its first unit began (-1 before): what it has grown by since is what
    // its units left behind.
    int64_t DataAtFirstUnit = -1;
    // The descriptor to poll for results.
    int ResultHandle() const { return FResults; }
    // Reads what has arrived without blocking; false once the pipe has ended.
    bool ReadAvailable();
    bool NextFrame(TFrameKind& kind, std::string& payload) { return FBuffer.Next(kind, payload); }
    // Ends the worker (SIGKILL unless it has ended already) and tells how it ended of its own
    // accord: "exit(3)", "abort (signal 6, Aborted)", "signal 11, Segmentation fault"; empty
    // after exit code 0 or when it had to be killed. After the result pipe has ended, pipeEnded
    // gives the worker a moment to finish its own exit first.
    std::string End(bool pipeEnded = false);

private:
    // Spawns the worker; false with the reason when it could not be started at all.
    bool Spawn(const std::string& executable, const std::vector<std::string>& arguments, std::string& failure);
    // Waits for the Ready frame; the reason when another frame or the end came first.
    std::string AwaitReady();
    pid_t FPid = -1;
    int FRequests = -1;
    int FResults = -1;
    TFrameBuffer FBuffer;
    bool FReaped = false;
    bool FKilled = false;
    int FStatus = 0;
};
