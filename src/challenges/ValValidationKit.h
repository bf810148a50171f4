// What every Val validator shares: the check steps that call a candidate and compare value and
// error position, the mismatch messages with the offer to break into a debugger, and the three
// memory-safety probes. One piece of code for the three challenges, parameterised by traits
// that give the value type, the candidate type and the value comparison.
//
// Texts handed to the checks must be followed by a zero byte (std::string and literals are);
// the empty text reaches the candidate as nullptr. The success path of every check calls the
// candidate, compares and does nothing else: messages are built out of line, only on a
// mismatch, because the exhaustive validators make billions of checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "challenges/ValContract.h"
#include "framework/DebugQuestion.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/ExtendedUnit.h"

// ValExt value comparison: equal (+0 and -0 alike), or within expected / 10^14. The allowance
// is signed, so a negative expected value matches only exactly; an expected 0 allows 10^-16.
// NaN never matches; an infinite expected value matches only itself. Not noexcept: with x87
// exceptions unmasked by a candidate the arithmetic can fault, and that must stay a message.
inline bool ExtValueMatches(Extended returned, Extended expected)
{
    if (returned == expected)
        return true;
    if (__builtin_isinf(expected))
        return false;
    Extended allowance = expected / 1e14L;
    if (allowance == 0)
        allowance = 1e-16L;
    return __builtin_fabsl(returned - expected) <= allowance;
}

struct TValLongTraits {
    using TValue = int32_t;
    using TFunction = TValLongFunction;
    static constexpr bool kCopiedTextComparesValue = false;
    static bool Matches(TValue returned, TValue expected) noexcept { return returned == expected; }
};

struct TValInt64Traits {
    using TValue = int64_t;
    using TFunction = TValInt64Function;
    static constexpr bool kCopiedTextComparesValue = false;
    static bool Matches(TValue returned, TValue expected) noexcept { return returned == expected; }
};

struct TValExtTraits {
    using TValue = Extended;
    using TFunction = TValExtFunction;
    static constexpr bool kCopiedTextComparesValue = true;
    static bool Matches(TValue returned, TValue expected) { return ExtValueMatches(returned, expected); }
};

// Message builders: "Val('<text>') returned Code <n>" / "... returned Value <v>", the text as
// given, zero bytes and control characters included. Before returning, each offers the debug
// call as OfferDebugBreak does, so it may show the question and call the candidate again.
std::string FormatCodeMismatch(TValLongFunction candidate, std::string_view text, int32_t code);
std::string FormatCodeMismatch(TValInt64Function candidate, std::string_view text, int32_t code);
std::string FormatCodeMismatch(TValExtFunction candidate, std::string_view text, int32_t code);
std::string FormatValueMismatch(TValLongFunction candidate, std::string_view text, int32_t value);
std::string FormatValueMismatch(TValInt64Function candidate, std::string_view text, int64_t value);
// "%e" form: 15 significant digits, the regional decimal separator, "E", sign, at least three
// exponent digits ("1.00000000000000E+000"); "INF", "-INF", "NAN".
std::string FormatValueMismatch(TValExtFunction candidate, std::string_view text, Extended value);

// The debug call: when BreakOnFailure is set, asks "<message>\r\n\r\nDebug this Function Call?".
// Yes breaks into the debugger (without one, EBreakpoint ends the validator) and calls the
// candidate again with the text; No to All clears BreakOnFailure.
void OfferDebugBreak(TValLongFunction candidate, const std::string& message, std::string_view text);
void OfferDebugBreak(TValInt64Function candidate, const std::string& message, std::string_view text);
void OfferDebugBreak(TValExtFunction candidate, const std::string& message, std::string_view text);

inline const char* CandidateText(std::string_view text) noexcept
{
    return text.empty() ? nullptr : text.data();
}

// Part of a validator's steps, cut from the whole by the callback's chunk: part Index of Count
// covers [total * Index / Count, total * (Index + 1) / Count), so the parts of all chunks are
// the whole, in order, each step once.
class TStepRange {
public:
    class TIterator {
    public:
        TIterator(int64_t step, int64_t last, bool* completed) : FStep(step), FLast(last), FCompleted(completed) {}
        int64_t operator*() const { return FStep; }
        TIterator& operator++()
        {
            ++FStep;
            return *this;
        }
        // The comparison that ends the loop is the one that sees the last step done.
        bool operator!=(const TIterator&) const
        {
            if (FStep < FLast)
                return true;
            *FCompleted = true;
            return false;
        }

    private:
        int64_t FStep;
        int64_t FLast;
        bool* FCompleted;
    };

    TStepRange(int64_t total, TWorkChunk& chunk)
        : First(Bound(total, chunk.Index, chunk.Count)), Last(Bound(total, chunk.Index + 1, chunk.Count)),
          FCompleted(&chunk.Completed)
    {}
    TIterator begin() const { return TIterator(First, Last, FCompleted); }
    TIterator end() const { return TIterator(Last, Last, FCompleted); }

    const int64_t First;
    const int64_t Last;

private:
    // total * part / parts without a wider product: with total = q * parts + r it is
    // q * part + r * part / parts, and r * part stays below 2^62.
    static int64_t Bound(int64_t total, int32_t part, int32_t parts)
    {
        return total / parts * part + total % parts * part / parts;
    }
    bool* FCompleted;
};

// The running state of one validator run: candidate, callback and verdict.
template <class TTraits>
class TValChecker {
public:
    using TValue = typename TTraits::TValue;
    using TFunction = typename TTraits::TFunction;

    TValChecker(TCodePointer address, TZentakChallengeCallback& callback)
        : FCandidate(reinterpret_cast<TFunction>(address)), FCallback(callback)
    {}

    // Compares position and value; each mismatch is one message, the position's first.
    void CheckCall(std::string_view text, TValue expected, int32_t expectedPosition)
    {
        const TValue value = CallCandidate(FCandidate, CandidateText(text), FCode);
        if (FCode != expectedPosition) [[unlikely]]
            ReportCodeMismatchOfferingDebugCall(text, FCode);
        if (!TTraits::Matches(value, expected)) [[unlikely]]
            ReportValueMismatchOfferingDebugCall(text, value);
    }

    // Compares the position only.
    void CheckPosition(std::string_view text, int32_t expectedPosition)
    {
        CallCandidate(FCandidate, CandidateText(text), FCode);
        if (FCode != expectedPosition) [[unlikely]]
            ReportCodeMismatchOfferingDebugCall(text, FCode);
    }

    // One comparison: a wrong value or a position other than 0 gives one position message.
    void CheckCallCombined(std::string_view text, TValue expected)
    {
        const TValue value = CallCandidate(FCandidate, CandidateText(text), FCode);
        if (!TTraits::Matches(value, expected) || FCode != 0) [[unlikely]]
            ReportCodeMismatchOfferingDebugCall(text, FCode);
    }

    // The candidate gets a fresh heap copy of the constant; only the position is compared.
    void CheckCopiedText(const char* constant, int32_t expectedPosition)
    {
        TCopiedText copy(constant);
        CallCandidate(FCandidate, copy.Pointer(), FCode);
        if (FCode != expectedPosition) [[unlikely]]
            ReportCodeMismatchOfferingDebugCall(constant, FCode);
    }

    // The ValExt form: position, then value with the allowance.
    void CheckCopiedText(const char* constant, int32_t expectedPosition,
                         TValue expected) requires TTraits::kCopiedTextComparesValue
    {
        TCopiedText copy(constant);
        const TValue value = CallCandidate(FCandidate, copy.Pointer(), FCode);
        if (FCode != expectedPosition) [[unlikely]]
            ReportCodeMismatchOfferingDebugCall(constant, FCode);
        if (!TTraits::Matches(value, expected)) [[unlikely]]
            ReportValueMismatchOfferingDebugCall(constant, value);
    }

    // For inline families: report one mismatch each and fail. Building the message offers the
    // debug call, so these may show the question and call the candidate again first.
    [[gnu::cold, gnu::noinline]] void ReportCodeMismatchOfferingDebugCall(std::string_view text, int32_t code)
    {
        std::string message = FormatCodeMismatch(FCandidate, text, code);
        FVerdict = false;
        FCallback.ReportMessage(message);
    }
    [[gnu::cold, gnu::noinline]] void ReportValueMismatchOfferingDebugCall(std::string_view text, TValue value)
    {
        std::string message = FormatValueMismatch(FCandidate, text, value);
        FVerdict = false;
        FCallback.ReportMessage(message);
    }
    // A failed check with a message of its own (no debug offer).
    [[gnu::cold, gnu::noinline]] void Fail(const std::string& message)
    {
        FVerdict = false;
        FCallback.ReportMessage(message);
    }

    void Progress(int32_t step, int32_t total) { FCallback.ReportProgress(step, total); }

    // The steps 0..total-1 of the validator's main loop that this run covers: all of them,
    // unless the callback names a chunk. Looping over the range to its end marks the chunk
    // completed; a loop left early (the validator gave up) does not.
    TStepRange Steps(int64_t total) const { return TStepRange(total, FCallback.Chunk); }

    TFunction Candidate() const { return FCandidate; }
    TZentakChallengeCallback& Callback() const { return FCallback; }
    bool Verdict() const { return FVerdict; }

private:
    // A heap text of exactly the constant's length plus its terminator.
    class TCopiedText {
    public:
        explicit TCopiedText(const char* constant) : FLength(std::char_traits<char>::length(constant))
        {
            if (FLength != 0) {
                FText = new char[FLength + 1];
                std::char_traits<char>::copy(FText, constant, FLength + 1);
            }
        }
        ~TCopiedText() { delete[] FText; }
        TCopiedText(const TCopiedText&) = delete;
        TCopiedText& operator=(const TCopiedText&) = delete;
        const char* Pointer() const { return FText; }

    private:
        std::size_t FLength;
        char* FText = nullptr;
    };

    TFunction FCandidate;
    TZentakChallengeCallback& FCallback;
    // The step's own position variable; deliberately not preset before a call, so a candidate
    // that leaves it unset is caught by whatever the previous call left in it.
    int32_t FCode = 0;
    bool FVerdict = true;
};

using TValLongChecker = TValChecker<TValLongTraits>;
using TValInt64Checker = TValChecker<TValInt64Traits>;
using TValExtChecker = TValChecker<TValExtTraits>;

// Where a TGuardedTextBlock places a text: its terminator the last byte before the page after
// the text, or its first byte the first one after the page before it.
enum class TGuardedSide : uint8_t { AfterTerminator, BeforeFirstByte };

// Texts placed against inaccessible pages, one at a time, for many texts: the pages before and
// after the accessible ones are made inaccessible once, so placing a text costs a copy and no
// change of protection. Every accessible byte but the text's is zero, so a read outside the
// text sees the same bytes whatever texts came before. The accessible pages grow to the longest
// text. A page that cannot be made accessible again keeps its block out of the heap.
class TGuardedTextBlock {
public:
    TGuardedTextBlock() = default;
    ~TGuardedTextBlock();
    TGuardedTextBlock(const TGuardedTextBlock&) = delete;
    TGuardedTextBlock& operator=(const TGuardedTextBlock&) = delete;

    // The text (no zero byte in it) with its terminator, placed on that side; valid until the
    // next placement.
    const char* Place(std::string_view text, TGuardedSide side);
    // Which inaccessible page holds the address: the one after the text (AfterTerminator), the
    // one before it (BeforeFirstByte), or neither.
    std::optional<TGuardedSide> GuardHolding(const void* address) const;

private:
    void Release() noexcept;

    char* FBlock = nullptr;
    // The first accessible byte, and how many there are (whole pages).
    char* FText = nullptr;
    std::size_t FSize = 0;
    // The bytes of the text placed last, terminator included, to be cleared before the next.
    char* FUsed = nullptr;
    std::size_t FUsedSize = 0;
};

// The memory-safety probes, complete validators. The zero-length probe hands the candidate a
// non-null pointer to a zero byte held in the module's probe text. The page probes place a text
// right after (before-start) or right before (after-end) an inaccessible page of a 12288-byte
// heap block; any exception of the candidate fails the probe, and the page is made accessible
// again on every path before the block goes back to the heap.
template <class TTraits>
bool ZeroLengthProbe(TCodePointer address, TZentakChallengeCallback& callback, std::string& probeText);
template <class TTraits>
bool BeforeStartProbe(TCodePointer address, TZentakChallengeCallback& callback);
template <class TTraits>
bool AfterEndProbe(TCodePointer address, TZentakChallengeCallback& callback);

extern template bool ZeroLengthProbe<TValLongTraits>(TCodePointer, TZentakChallengeCallback&, std::string&);
extern template bool ZeroLengthProbe<TValInt64Traits>(TCodePointer, TZentakChallengeCallback&, std::string&);
extern template bool ZeroLengthProbe<TValExtTraits>(TCodePointer, TZentakChallengeCallback&, std::string&);
extern template bool BeforeStartProbe<TValLongTraits>(TCodePointer, TZentakChallengeCallback&);
extern template bool BeforeStartProbe<TValInt64Traits>(TCodePointer, TZentakChallengeCallback&);
extern template bool BeforeStartProbe<TValExtTraits>(TCodePointer, TZentakChallengeCallback&);
extern template bool AfterEndProbe<TValLongTraits>(TCodePointer, TZentakChallengeCallback&);
extern template bool AfterEndProbe<TValInt64Traits>(TCodePointer, TZentakChallengeCallback&);
extern template bool AfterEndProbe<TValExtTraits>(TCodePointer, TZentakChallengeCallback&);
