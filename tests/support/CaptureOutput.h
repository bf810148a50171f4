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

// Sends the process's standard error into a capture while it lives (the program's entry writes
// its one error line there).
class TRedirectedStandardError {
public:
    explicit TRedirectedStandardError(const TCapturedOutput& capture)
    {
        std::fflush(stderr);
        FSaved = dup(STDERR_FILENO);
        dup2(capture.Handle(), STDERR_FILENO);
    }
    ~TRedirectedStandardError()
    {
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
    }
    TRedirectedStandardError(const TRedirectedStandardError&) = delete;
    TRedirectedStandardError& operator=(const TRedirectedStandardError&) = delete;

private:
    int FSaved = -1;
};
