// Child processes of this program spoken to over two pipes: a request channel the child reads
// and a result channel it writes. The parent waits on the result channels of several children
// at once through WaitForChildOutput, which each system serves in its own way (poll on Linux).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TChildProcess {
public:
    TChildProcess();
    // Kills the child if it still runs and reaps it.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts the executable with the arguments (not counting its own name); its standard input
    // and output are the null device, since what it prints must not mix with the program's
    // output or the frames. False with the system's reason when it could not be started.
    bool Start(const std::string& executable, const std::vector<std::string>& arguments, std::string& failure);
    // The system's number of the process; -1 before it started.
    int64_t Id() const { return FId; }
    // True from the start until End.
    bool Open() const;
    // The child's data size as ProcessDataBytes gives it, through what this side holds of the
    // child (on Windows its handle, where opening the process anew costs more than the reading);
    // -1 once it has ended or when it cannot be read.
    int64_t DataBytes() const;
    // Writes all bytes to the request channel; false when it is gone.
    bool Send(const std::string& bytes);
    // Appends what has arrived on the result channel without blocking; false once it has ended.
    bool ReadAvailable(std::string& arrived);
    // Closes both channels and ends the child: one that is exiting on its own (awaitOwnExit:
    // its result channel has ended) gets a moment to finish, any other is killed. Tells how it
    // ended of its own accord ("exit(3)", "abort (signal 6, Aborted)", "signal 11,
    // Segmentation fault"); empty after exit code 0 or when it had to be killed.
    std::string End(bool awaitOwnExit);

private:
    friend std::vector<bool> WaitForChildOutput(const std::vector<const TChildProcess*>&,
                                                std::chrono::steady_clock::time_point);
    // The system's handles and what is known of the child's end.
    struct TState;
    int64_t FId = -1;
    std::unique_ptr<TState> FState;
};

// Starts each of the children with the executable and arguments as Start does; the reason for
// each that could not be started goes to its failure, which stays empty for the others. Where a
// start is slow they start side by side: CreateProcessW returns only once the new process runs
// (under Wine some 12 ms), so on Windows each starts on a thread of its own; posix_spawn is quick,
// and a Linux child's end-with-parent signal follows the thread that started it, so there they
// start one after the other on this thread.
void StartChildren(const std::vector<TChildProcess*>& children, const std::string& executable,
                   const std::vector<std::string>& arguments, std::vector<std::string>& failures);

// Waits until something can be read on the result channel of one of the children (also its
// end) or the moment passes, whichever comes first. True for each child that can be read.
std::vector<bool> WaitForChildOutput(const std::vector<const TChildProcess*>& children,
                                     std::chrono::steady_clock::time_point until);

// This process's own executable.
std::string OwnExecutable();

// In a process started as a TChildProcess: its request and result channels, for ReadChannel
// and WriteAll.
int ParentRequestChannel();
int ParentResultChannel();
// Reads exactly size bytes; false at the channel's end or on an error.
bool ReadChannel(int channel, char* data, std::size_t size);
// A child ends when the program that started it ends, however that happens (on Windows the
// program's job object sees to it from the start).
void EndWithParent();

// Ends this process at once with the code: no destructors, no atexit handlers, no flushing.
// Safe in a signal handler.
[[noreturn]] void ExitProcessNow(int code);
