/*
 * Runs an executable as a child process and exchanges bytes with it over two pipes. Start creates
 * the pipes, spawns the child and keeps this side's ends in TState; Send and ReadAvailable work on
 * those ends, and WaitForChildOutput polls the result ends of several children together. End
 * closes the ends, reaps the process once and turns its wait status into text; the destructor goes
 * the same way. The functions after WaitForChildOutput serve the child's side, where the channels
 * have fixed numbers.
 */
#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/Exceptions.h"
#include "platform/ProcessMemory.h"

extern char** environ;

namespace {

// The child's channels sit at fixed descriptors, above the standard ones.
constexpr int kRequestChannel = 3;
constexpr int kResultChannel = 4;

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

struct TChildProcess::TState {
    // -1 means the channel is closed; Open, Send, ReadAvailable and End all test for it.
    int Requests = -1;
    int Results = -1;
    // Once reaped, the process number may be given to another process, so it must not be waited
    // for, killed or measured again.
    bool Reaped = false;
    bool Killed = false;
    int Status = 0;
};

std::string OwnExecutable()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        RaiseLastOSError("readlink /proc/self/exe");
    return std::string(path, static_cast<size_t>(length));
}

TChildProcess::TChildProcess() : FState(std::make_unique<TState>()) {}

TChildProcess::~TChildProcess()
{
    End(false);
}

bool TChildProcess::Open() const
{
    return FState->Results >= 0;
}

int64_t TChildProcess::DataBytes() const
{
    return Open() && !FState->Reaped ? ProcessDataBytes(FId) : -1;
}

bool TChildProcess::Start(const std::string& executable, const std::vector<std::string>& arguments,
                          std::string& failure)
{
    int requests[2];
    int results[2];
    // Close-on-exec keeps these ends out of every spawned program, including later children. The
    // copies made by dup2 lack the flag, so the child keeps its channels at 3 and 4.
    if (pipe2(requests, O_CLOEXEC) != 0)
        RaiseLastOSError("pipe2");
    if (pipe2(results, O_CLOEXEC) != 0) {
        // Saved first, since close may change errno.
        const int code = errno;
        close(requests[0]);
        close(requests[1]);
        throw EOSError(std::string("pipe2: ") + std::strerror(code), code);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, requests[0], kRequestChannel);
    posix_spawn_file_actions_adddup2(&actions, results[1], kResultChannel);
    std::vector<std::string> words{executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into words, which must stay unchanged until the spawn has returned.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn, never fork: the window process has other threads.
    const int failed = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here: while this process held results[1], reading the results
    // would never reach their end after the child exits.
    close(requests[0]);
    close(results[1]);
    FState->Requests = requests[1];
    FState->Results = results[0];
    if (failed != 0) {
        failure = std::strerror(failed);
        return false;
    }
    FId = pid;
    // Only this read end becomes non-blocking, so ReadAvailable can drain it until EAGAIN; the
    // child's writes still block when the pipe is full.
    fcntl(FState->Results, F_SETFL, fcntl(FState->Results, F_GETFL) | O_NONBLOCK);
    return true;
}

bool TChildProcess::Send(const std::string& bytes)
{
    // The request end stays blocking: with a full pipe this waits until the child reads.
    return FState->Requests >= 0 && WriteAll(FState->Requests, bytes);
}

bool TChildProcess::ReadAvailable(std::string& arrived)
{
    if (FState->Results < 0)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(FState->Results, buffer, sizeof buffer);
        if (got > 0) {
            arrived.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // Zero bytes means that no write end is open any more; other errors count as the end too.
        // What was appended before stays in arrived.
        return false;
    }
}

std::string TChildProcess::End(bool awaitOwnExit)
{
    TState& state = *FState;
    if (state.Requests >= 0) {
        close(state.Requests);
        state.Requests = -1;
    }
    if (state.Results >= 0) {
        close(state.Results);
        state.Results = -1;
    }
    if (FId > 0 && !state.Reaped) {
        const auto pid = static_cast<pid_t>(FId);
        // A child whose channel has ended is exiting: its own status is awaited for a moment
        // (the pipe closes just before the process is reaped), so the kill reaches only one
        // that still runs.
        bool gone = waitpid(pid, &state.Status, WNOHANG) == pid;
        // At most 2000 pauses of a millisecond, so about two seconds before the kill.
        for (int i = 0; !gone && awaitOwnExit && i < 2000; ++i) {
            usleep(1000);
            gone = waitpid(pid, &state.Status, WNOHANG) == pid;
        }
        if (!gone) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon; it is repeated only when
            // a signal interrupts it.
            while (waitpid(pid, &state.Status, 0) < 0 && errno == EINTR) {
            }
            state.Killed = true;
        }
        state.Reaped = true;
    }
    // A child this side had to kill tells nothing of its own about how it ended.
    return state.Reaped && !state.Killed ? DescribeStatus(state.Status) : std::string();
}

void StartChildren(const std::vector<TChildProcess*>& children, const std::string& executable,
                   const std::vector<std::string>& arguments, std::vector<std::string>& failures)
{
    // failures needs an entry for each child beforehand; it is indexed, not grown.
    for (size_t k = 0; k < children.size(); ++k)
        children[k]->Start(executable, arguments, failures[k]);
}

std::vector<bool> WaitForChildOutput(const std::vector<const TChildProcess*>& children,
                                     std::chrono::steady_clock::time_point until)
{
    std::vector<pollfd> waits;
    waits.reserve(children.size());
    // poll skips a negative descriptor, so a child without an open channel is reported as not
    // readable.
    for (const TChildProcess* child : children)
        waits.push_back(pollfd{child->FState->Results, POLLIN, 0});
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    std::vector<bool> readable(children.size(), false);
    // A moment already past gives a timeout of 0: poll looks once and returns without waiting.
    if (poll(waits.data(), waits.size(), static_cast<int>(std::max<int64_t>(0, left))) < 0) {
        if (errno != EINTR)
            RaiseLastOSError("poll");
        // An interrupting signal looks like a timeout, with nothing readable, so the caller has to
        // check the time itself.
        return readable;
    }
    for (size_t k = 0; k < waits.size(); ++k)
        readable[k] = waits[k].revents != 0;
    return readable;
}

int ParentRequestChannel()
{
    return kRequestChannel;
}

int ParentResultChannel()
{
    return kResultChannel;
}

bool ReadChannel(int channel, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = read(channel, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // An end in the middle of a block also gives false, with data partly filled.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void EndWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void ExitProcessNow(int code)
{
    _exit(code);
}
