// The one wildcard of the tests' expected texts: a '*' stands for any run of characters (none
// included), everything else for itself. Used where part of a message differs from run to run
// (fault addresses, a parser's detail).
#pragma once

#include <string>
#include <vector>

inline bool MatchesPattern(const std::string& text, const std::string& pattern)
{
    // Greedy with one step back: on a mismatch the last '*' takes one character more.
    std::size_t t = 0, p = 0;
    std::size_t star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Whether any of the lines matches any of the patterns.
inline bool AnyLineMatches(const std::vector<std::string>& lines, const std::vector<std::string>& patterns)
{
    for (const std::string& line : lines)
        for (const std::string& pattern : patterns)
            if (MatchesPattern(line, pattern))
                return true;
    return false;
}
