// Collects what a console application writes to its output handle in a temporary file.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

class TCapturedOutput {
public:
    TCapturedOutput() : FFile(std::tmpfile()) {}
    ~TCapturedOutput() { std::fclose(FFile); }
    TCapturedOutput(const TCapturedOutput&) = delete;
    TCapturedOutput& operator=(const TCapturedOutput&) = delete;

    int Handle() const { return fileno(FFile); }
    std::string Text() const
    {
        std::string text;
        char buffer[4096];
        off_t offset = 0;
        ssize_t n;
        while ((n = pread(Handle(), buffer, sizeof buffer, offset)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
            offset += n;
        }
        return text;
    }

private:
    std::FILE* FFile;
};

// Sends one of the process's standard handles into a capture while it lives, or closes it when
// no capture is given (a process started without that handle); flushed before and after, so
// stdio's buffer lands on the right side.
class TRedirectedHandle {
public:
    TRedirectedHandle(int handle, const TCapturedOutput* capture) : FHandle(handle)
    {
        Flush();
        FSaved = dup(FHandle);
        if (capture)
            dup2(capture->Handle(), FHandle);
        else
            close(FHandle);
    }
    ~TRedirectedHandle()
    {
        Flush();
        dup2(FSaved, FHandle);
        close(FSaved);
    }
    TRedirectedHandle(const TRedirectedHandle&) = delete;
    TRedirectedHandle& operator=(const TRedirectedHandle&) = delete;

private:
    void Flush() const { std::fflush(FHandle == STDOUT_FILENO ? stdout : stderr); }

    int FHandle;
    int FSaved = -1;
};

// The program's entry writes its one error line to standard error.
class TRedirectedStandardError : public TRedirectedHandle {
public:
    explicit TRedirectedStandardError(const TCapturedOutput& capture) : TRedirectedHandle(STDERR_FILENO, &capture) {}
};

// Reports without a file name go to standard output.
class TRedirectedStandardOutput : public TRedirectedHandle {
public:
    explicit TRedirectedStandardOutput(const TCapturedOutput& capture) : TRedirectedHandle(STDOUT_FILENO, &capture) {}
};
