#include "challenges/ValTextShrinker.h"

#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/WideInteger.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// FNV-1a: the same on every library, unlike std::hash, so the texts skipped as already tried
// do not depend on the build.
// Eight bytes a step: the shrinker hashes every text it tries, some of thousands of characters.
uint64_t TextHash(const std::string& text)
{
    uint64_t hash = 0xCBF29CE484222325ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    }
    for (; i < text.size(); ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ull;
    return hash ^ (hash >> 32);
}

struct TRun {
    std::size_t Begin;
    std::size_t End;
};

std::vector<TRun> DigitRuns(const std::string& text)
{
    std::vector<TRun> runs;
    for (std::size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        runs.push_back({i, end});
        i = end;
    }
    return runs;
}

// Runs longer than this are shortened from their ends only.
constexpr std::size_t kLongRun = 64;

class TShrinker {
public:
    TShrinker(const std::string& text, const TStillFails& stillFails, int64_t maxCalls)
        : FBest(text), FStillFails(stillFails), FMaxCalls(maxCalls)
    {
        FTried.insert(TextHash(text));
    }

    TShrinkResult Run()
    {
        bool improved = true;
        while (improved && !FBoundReached) {
            improved = false;
            improved |= ShortenDigitRuns();
            improved |= ZeroRuns();
            improved |= DropRuns();
            improved |= LowerExponents();
            improved |= LowerDigitRuns();
            improved |= SimplifyDigits();
        }
        return {FBest, FCalls, FBoundReached};
    }

private:
    // Takes the candidate if it is smaller and still fails.
    bool Try(const std::string& candidate)
    {
        if (!ShrinkOrderLess(candidate, FBest) || !FTried.insert(TextHash(candidate)).second)
            return false;
        if (FCalls >= FMaxCalls) {
            FBoundReached = true;
            return false;
        }
        ++FCalls;
        if (!FStillFails(candidate))
            return false;
        FBest = candidate;
        return true;
    }

    bool DropRuns()
    {
        bool improved = false;
        std::size_t size = 1;
        while (size * 2 <= FBest.size())
            size *= 2;
        for (; size >= 1 && !FBoundReached; size /= 2)
            for (std::size_t at = 0; at < FBest.size() && !FBoundReached;) {
                // Inside a long digit run, a drop only shortens the run, which the bisection
                // has done: trying every position of a run of thousands would spend the bound.
                if (at > 0 && IsDigit(FBest[at - 1]) && IsDigit(FBest[at])) {
                    std::size_t begin = at;
                    while (begin > 0 && IsDigit(FBest[begin - 1]))
                        --begin;
                    std::size_t end = at;
                    while (end < FBest.size() && IsDigit(FBest[end]))
                        ++end;
                    if (end - begin > kLongRun) {
                        at = end;
                        continue;
                    }
                }
                std::string candidate = FBest;
                candidate.erase(at, size);
                if (Try(candidate))
                    improved = true;
                else
                    at += size;
            }
        return improved;
    }

    // Cuts each run to the fewest digits that still fail, kept from its front or from its back,
    // by bisection on the count: a run of thousands of digits comes down in a few dozen calls,
    // where dropping pieces would spend the bound. Bisection assumes that failing is monotonic
    // in the count; every text kept has failed all the same.
    bool ShortenDigitRuns()
    {
        bool improved = false;
        const std::vector<TRun> runs = DigitRuns(FBest);
        // From the last run back, so that the positions of the earlier ones stay valid.
        for (auto run = runs.rbegin(); run != runs.rend() && !FBoundReached; ++run)
            for (const bool front : {true, false}) {
                std::size_t low = 1;
                std::size_t high = run->End - run->Begin;
                while (low < high && !FBoundReached) {
                    const std::size_t keep = low + (high - low) / 2;
                    std::string candidate = FBest;
                    candidate.erase(front ? run->Begin + keep : run->Begin, high - keep);
                    if (Try(candidate)) {
                        improved = true;
                        high = keep;
                    } else {
                        low = keep + 1;
                    }
                }
            }
        return improved;
    }

    // The number the digits of the best text from begin to end spell (at most 38 of them).
    TUInt128 Value(std::size_t begin, std::size_t end) const
    {
        TUInt128 value = 0;
        for (std::size_t i = begin; i < end; ++i)
            value = value * 10 + static_cast<unsigned>(FBest[i] - '0');
        return value;
    }

    // Lowers a number between a fixed head and tail of the text by bisection over 0 to high,
    // keeping the smallest whose text (digitsOf) still fails; true when one was kept.
    template <class TDigitsOf>
    bool LowestFailing(TUInt128 high, const std::string& head, const std::string& tail, TDigitsOf digitsOf)
    {
        bool improved = false;
        TUInt128 low = 0;
        while (low < high && !FBoundReached) {
            const TUInt128 middle = low + (high - low) / 2;
            if (Try(head + digitsOf(middle) + tail)) {
                improved = true;
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return improved;
    }

    // Finds the smallest magnitude that still fails by bisection, which assumes that failing is
    // monotonic in the magnitude; every text kept has failed all the same.
    bool LowerExponents()
    {
        bool improved = false;
        for (std::size_t at = FBest.size(); at-- > 0 && !FBoundReached;) {
            if (FBest[at] != 'e' && FBest[at] != 'E')
                continue;
            std::size_t begin = at + 1;
            if (begin < FBest.size() && (FBest[begin] == '+' || FBest[begin] == '-'))
                ++begin;
            std::size_t end = begin;
            while (end < FBest.size() && IsDigit(FBest[end]))
                ++end;
            std::size_t first = begin;
            while (first < end && FBest[first] == '0')
                ++first;
            // Longer magnitudes lose digits in the other steps first.
            if (end == begin || end - first > 30)
                continue;
            improved |= LowestFailing(Value(first, end), FBest.substr(0, begin), FBest.substr(end),
                                      [](TUInt128 value) { return Decimal(value); });
        }
        return improved;
    }

    // The number a run of digits spells, lowered by bisection at the same length: an integer
    // beyond a limit comes down to the first value past it. Longer runs lose digits first.
    bool LowerDigitRuns()
    {
        bool improved = false;
        const std::vector<TRun> runs = DigitRuns(FBest);
        for (auto run = runs.rbegin(); run != runs.rend() && !FBoundReached; ++run) {
            const std::size_t length = run->End - run->Begin;
            if (length > 30)
                continue;
            improved |= LowestFailing(Value(run->Begin, run->End), FBest.substr(0, run->Begin), FBest.substr(run->End),
                                      [length](TUInt128 value) {
                                          const std::string digits = Decimal(value);
                                          return std::string(length - digits.size(), '0') + digits;
                                      });
        }
        return improved;
    }

    // A whole run of zeros: one call where the digits do not matter.
    bool ZeroRuns()
    {
        bool improved = false;
        for (const TRun& run : DigitRuns(FBest)) {
            std::string candidate = FBest;
            for (std::size_t i = run.Begin; i < run.End; ++i)
                candidate[i] = '0';
            improved |= Try(candidate);
        }
        return improved;
    }

    bool SimplifyDigits()
    {
        bool improved = false;
        // Digit by digit, in runs short enough for it to be worth the calls.
        for (const TRun& run : DigitRuns(FBest)) {
            if (run.End - run.Begin > kLongRun)
                continue;
            for (std::size_t i = run.Begin; i < run.End && !FBoundReached; ++i)
                if (FBest[i] != '0')
                    for (const char digit : {'0', '1'}) {
                        std::string candidate = FBest;
                        candidate[i] = digit;
                        if (Try(candidate)) {
                            improved = true;
                            break;
                        }
                    }
        }
        return improved;
    }

    static std::string Decimal(TUInt128 value)
    {
        std::string text;
        do {
            text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
            value /= 10;
        } while (value != 0);
        return text;
    }

    std::string FBest;
    const TStillFails& FStillFails;
    int64_t FMaxCalls;
    int64_t FCalls = 0;
    bool FBoundReached = false;
    std::unordered_set<uint64_t> FTried;
};

}  // namespace

bool ShrinkOrderLess(const std::string& a, const std::string& b)
{
    // std::string compares its characters as unsigned char.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

TShrinkResult ShrinkValText(const std::string& text, const TStillFails& stillFails, int64_t maxCalls)
{
    return TShrinker(text, stillFails, maxCalls).Run();
}
