// Places a text against a PROT_NONE page so that a routine reading past the terminator, or
// before the first character, faults (and arrives as EAccessViolation) instead of reading
// whatever happens to lie next to the text.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

// Three pages: an inaccessible one on either side of a readable, writable middle page. Every
// text is copied into the middle page; the returned pointer stays valid until the next call
// that overlaps it (two short texts, one at each end, live side by side).
class TGuardedText {
public:
    TGuardedText()
    {
        FPageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* memory = mmap(nullptr, 3 * FPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        FBase = static_cast<char*>(memory);
        if (mprotect(FBase, FPageSize, PROT_NONE) != 0 || mprotect(FBase + 2 * FPageSize, FPageSize, PROT_NONE) != 0) {
            munmap(FBase, 3 * FPageSize);
            throw std::runtime_error("mprotect failed");
        }
    }
    ~TGuardedText() { munmap(FBase, 3 * FPageSize); }
    TGuardedText(const TGuardedText&) = delete;
    TGuardedText& operator=(const TGuardedText&) = delete;

    // The terminator is the last readable byte.
    const char* AtEnd(const std::string& text)
    {
        char* start = FBase + 2 * FPageSize - Fit(text);
        std::memcpy(start, text.c_str(), text.size() + 1);
        return start;
    }
    // The first character is the first readable byte.
    const char* AtStart(const std::string& text)
    {
        char* start = FBase + FPageSize;
        std::memcpy(start, text.c_str(), Fit(text));
        return start;
    }

private:
    // Bytes the text takes with its terminator; a text that does not fit the middle page would
    // be written into a guard page.
    size_t Fit(const std::string& text) const
    {
        if (text.size() + 1 > FPageSize)
            throw std::length_error("text longer than a page");
        return text.size() + 1;
    }

    char* FBase = nullptr;
    size_t FPageSize = 0;
};
