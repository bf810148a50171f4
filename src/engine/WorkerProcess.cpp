#include "engine/WorkerProcess.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Exceptions.h"

extern char** environ;

namespace {

// How long a worker may take to start before it counts as one that cannot be started.
constexpr int kStartTimeoutMilliseconds = 30000;

[[noreturn]] void RaiseStartError(const std::string& executable, const std::string& reason, int code = 0)
{
    throw EOSError("Cannot start the worker process \"" + executable + "\": " + reason, code);
}

std::string DescribeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "exit(" + std::to_string(WEXITSTATUS(status)) + ")";
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        const std::string text = "signal " + std::to_string(signal) + ", " + (name ? name : "unknown");
        // abort(), also the C library's own when it finds the heap corrupted.
        return signal == SIGABRT ? "abort (" + text + ")" : text;
    }
    return "status " + std::to_string(status);
}

}  // namespace

std::string OwnExecutable()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        RaiseLastOSError("readlink /proc/self/exe");
    return std::string(path, static_cast<size_t>(length));
}

TWorkerProcess::TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::string failure;
    if (!Spawn(executable, arguments, failure) || !(failure = AwaitReady()).empty()) {
        End();
        RaiseStartError(executable, failure);
    }
}

TWorkerProcess::TWorkerProcess(const std::string& executable, const std::vector<std::string>& arguments,
                               std::string& failure)
{
    if (Spawn(executable, arguments, failure))
        failure = AwaitReady();
    if (!failure.empty())
        End();
}

bool TWorkerProcess::Spawn(const std::string& executable, const std::vector<std::string>& arguments,
                           std::string& failure)
{
    int requests[2];
    int results[2];
    if (pipe2(requests, O_CLOEXEC) != 0)
        RaiseLastOSError("pipe2");
    if (pipe2(results, O_CLOEXEC) != 0) {
        const int code = errno;
        close(requests[0]);
        close(requests[1]);
        throw EOSError(std::string("pipe2: ") + std::strerror(code), code);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The candidate may print: its output must not mix with the program's or the frames.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, requests[0], kWorkerRequestFd);
    posix_spawn_file_actions_adddup2(&actions, results[1], kWorkerResultFd);
    std::vector<std::string> words{executable, kWorkerSwitch};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&FPid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(requests[0]);
    close(results[1]);
    FRequests = requests[1];
    FResults = results[0];
    if (failed != 0) {
        FPid = -1;
        failure = std::strerror(failed);
        return false;
    }
    fcntl(FResults, F_SETFL, fcntl(FResults, F_GETFL) | O_NONBLOCK);
    return true;
}

std::string TWorkerProcess::AwaitReady()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMilliseconds);
    TFrameKind kind;
    std::string payload;
    bool open = true;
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
            const std::string how = End(true);
            return "it ended at once" + (how.empty() ? std::string() : " with " + how);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return "it did not start within " + std::to_string(kStartTimeoutMilliseconds / 1000) + " s";
        if (WaitForResults({FResults}, deadline)[0])
            open = ReadAvailable();
    }
}

std::vector<bool> WaitForResults(const std::vector<int>& handles, std::chrono::steady_clock::time_point until)
{
    std::vector<pollfd> waits;
    waits.reserve(handles.size());
    for (const int handle : handles)
        waits.push_back(pollfd{handle, POLLIN, 0});
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    std::vector<bool> readable(handles.size(), false);
    if (poll(waits.data(), waits.size(), static_cast<int>(std::max<int64_t>(0, left))) < 0) {
        if (errno != EINTR)
            RaiseLastOSError("poll");
        return readable;
    }
    for (size_t k = 0; k < waits.size(); ++k)
        readable[k] = waits[k].revents != 0;
    return readable;
}

TWorkerProcess::~TWorkerProcess()
{
    End();
}

bool TWorkerProcess::Send(TFrameWriter& frame)
{
    return FRequests >= 0 && SendFrame(FRequests, frame);
}

bool TWorkerProcess::ReadAvailable()
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(FResults, buffer, sizeof buffer);
        if (got > 0) {
            FBuffer.Append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

std::string TWorkerProcess::End(bool pipeEnded)
{
    if (FRequests >= 0) {
        close(FRequests);
        FRequests = -1;
    }
    if (FResults >= 0) {
        close(FResults);
        FResults = -1;
    }
    if (FPid > 0 && !FReaped) {
        // A worker whose pipe has ended is exiting: its own status is awaited for a moment (the
        // pipe closes just before the process is reaped), so the kill reaches only one that
        // still runs.
        bool gone = waitpid(FPid, &FStatus, WNOHANG) == FPid;
        for (int i = 0; !gone && pipeEnded && i < 2000; ++i) {
            usleep(1000);
            gone = waitpid(FPid, &FStatus, WNOHANG) == FPid;
        }
        if (!gone) {
            kill(FPid, SIGKILL);
            while (waitpid(FPid, &FStatus, 0) < 0 && errno == EINTR) {
            }
            FKilled = true;
        }
        FReaped = true;
    }
    // A worker this side had to kill tells nothing of its own about how it ended.
    return FReaped && !FKilled ? DescribeStatus(FStatus) : std::string();
}
