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
