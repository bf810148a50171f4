#include "challenges/ValValidationKit.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "platform/Faults.h"
#include "platform/FormatSettings.h"
#include "platform/PageProtection.h"

namespace {

// When BreakOnFailure is set, asks "Debug this Function Call?". Yes runs breakAndCallAgain: the
// breakpoint trap, then the candidate once more on the failing text. No to All clears
// BreakOnFailure for the rest of the request.
template <class TBreakAndCallAgain>
void AskDebugQuestionAndCallAgain(const std::string& message, TBreakAndCallAgain breakAndCallAgain)
{
    if (!BreakOnFailure)
        return;
    switch (AskDebugQuestion(message)) {
    case TDebugAnswer::Yes:
        breakAndCallAgain();
        break;
    case TDebugAnswer::NoToAll:
        BreakOnFailure = false;
        break;
    case TDebugAnswer::No:
        break;
    }
}

// May show the question and call the candidate again on the text.
template <class TFunction>
void OfferDebugCall(TFunction candidate, const std::string& message, std::string_view text)
{
    AskDebugQuestionAndCallAgain(message, [&] {
        // Without a debugger the trap raises EBreakpoint here and the validator ends.
        DebugBreak();
        int32_t scratch;
        CallCandidate(candidate, CandidateText(text), scratch);
    });
}

std::string MessageHead(std::string_view text)
{
    std::string message = "Val('";
    message.append(text);
    message += "') returned ";
    return message;
}

// "Val('<text>') returned <what>", built before the debug call is offered.
template <class TFunction>
std::string FormatMismatchOfferingDebugCall(TFunction candidate, std::string_view text, const std::string& what)
{
    std::string message = MessageHead(text) + what;
    OfferDebugCall(candidate, message, text);
    return message;
}

// "%e": d<sep>dddddddddddddd E sign, at least three exponent digits.
std::string ScientificText(Extended value)
{
    if (__builtin_isnan(value))
        return "NAN";
    if (__builtin_isinf(value))
        return value < 0 ? "-INF" : "INF";
    // The C library rounds the exact binary value to nearest.
    const std::string text = FormatWithDecimalSeparator(FormatSettings(), "%.14LE", value);
    const std::size_t e = text.find('E');
    std::string exponent = text.substr(e + 2);
    while (exponent.size() < 3)
        exponent.insert(exponent.begin(), '0');
    return text.substr(0, e + 2) + exponent;
}

template <class TFunction>
void InvokeCandidate(TCodePointer address, const char* text)
{
    int32_t code = 0;
    CallCandidate(reinterpret_cast<TFunction>(address), text, code);
}

constexpr std::size_t kProbeBlockSize = 3 * kPageSize;

enum class TPageProbeKind { BeforeStart, AfterEnd };

// True when the call returns; any exception it raises, a fault of the candidate included, is
// taken as false.
template <class TCall>
bool Returns(TCall call)
{
    try {
        call();
        return true;
    } catch (...) {
        return false;
    }
}

// A block whose page may still be inaccessible: never freed, and known to the leak checker of a
// sanitizer build as kept on purpose.
void KeepOutOfTheHeap(char* block)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(block);
#else
    (void)block;
#endif
}

// The first page boundary strictly above the block's start.
char* FirstPageAbove(char* block)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) | (kPageSize - 1)) + 1);
}

// The probe block and its protected page. A page that could not be made accessible again is
// never handed back to the heap: the block is leaked instead.
bool RunPageProbe(TPageProbeKind kind, TCodePointer address, void (*invoke)(TCodePointer, const char*),
                  TZentakChallengeCallback& callback)
{
    std::unique_ptr<char[]> block(new char[kProbeBlockSize]);
    // Two whole pages follow the first boundary.
    char* const firstPage = FirstPageAbove(block.get());
    char* const secondPage = firstPage + kPageSize;
    char* protectedPage;
    const char* text;
    const char* message;
    if (kind == TPageProbeKind::BeforeStart) {
        std::memcpy(secondPage, "01234", 6);
        text = secondPage;
        protectedPage = firstPage;
        message = "Accessed Memory before Start of PChar";
    } else {
        std::memcpy(secondPage - 8, "0123456", 8);  // the terminator is the page's last byte
        text = secondPage - 8;
        protectedPage = secondPage;
        message = "Accessed Page after End of PChar";
    }

    ProtectPageNoAccess(protectedPage);
    // Until the page is accessible again the block stays out of the heap's hands.
    ScopeExit keepBlock([&block] { KeepOutOfTheHeap(block.release()); });
    bool verdict = true;
    // The page is made accessible again however the probe ends, also when the run is aborted
    // for too many messages; a failure to do so raises in place of whatever the probe raised.
    Bracketed(
        [&] {
            if (Returns([&] { invoke(address, text); }))
                return;
            verdict = false;
            callback.ReportMessage(message);
            AskDebugQuestionAndCallAgain(message, [&] {
                // Without a debugger the trap raises EBreakpoint; the verdict stands either way.
                (void)Returns([&] {
                    DebugBreak();
                    invoke(address, text);
                });
            });
        },
        [&] {
            ProtectPageReadWrite(protectedPage);
            keepBlock.Dismiss();
        });
    return verdict;
}

}  // namespace

TGuardedTextBlock::~TGuardedTextBlock()
{
    Release();
}

void TGuardedTextBlock::Release() noexcept
{
    if (FBlock == nullptr)
        return;
    try {
        ProtectPageReadWrite(FText - kPageSize);
        ProtectPageReadWrite(FText + FSize);
        delete[] FBlock;
    } catch (...) {
        KeepOutOfTheHeap(FBlock);
    }
    FBlock = FText = FUsed = nullptr;
    FSize = FUsedSize = 0;
}

const char* TGuardedTextBlock::Place(std::string_view text, TGuardedSide side)
{
    const std::size_t size = text.size() + 1;
    if (size > FSize) {
        Release();
        // The first page boundary may lie up to a page above the block's start; then the page
        // before, the text's pages and the page after.
        const std::size_t pages = std::max<std::size_t>(4, (size + kPageSize - 1) / kPageSize * 2);
        FBlock = new char[(pages + 3) * kPageSize]();
        FText = FirstPageAbove(FBlock) + kPageSize;
        FSize = pages * kPageSize;
        try {
            ProtectPageNoAccess(FText - kPageSize);
            ProtectPageNoAccess(FText + FSize);
        } catch (...) {
            Release();
            throw;
        }
    }
    if (FUsed != nullptr)
        std::memset(FUsed, 0, FUsedSize);
    FUsed = side == TGuardedSide::AfterTerminator ? FText + FSize - size : FText;
    FUsedSize = size;
    std::memcpy(FUsed, text.data(), text.size());
    return FUsed;
}

std::optional<TGuardedSide> TGuardedTextBlock::GuardHolding(const void* address) const
{
    if (FBlock == nullptr)
        return std::nullopt;
    const auto at = reinterpret_cast<uintptr_t>(address);
    const auto before = reinterpret_cast<uintptr_t>(FText - kPageSize);
    const auto after = reinterpret_cast<uintptr_t>(FText + FSize);
    if (at >= after && at < after + kPageSize)
        return TGuardedSide::AfterTerminator;
    if (at >= before && at < before + kPageSize)
        return TGuardedSide::BeforeFirstByte;
    return std::nullopt;
}

std::string FormatCodeMismatch(TValLongFunction candidate, std::string_view text, int32_t code)
{
    return FormatMismatchOfferingDebugCall(candidate, text, "Code " + std::to_string(code));
}
std::string FormatCodeMismatch(TValInt64Function candidate, std::string_view text, int32_t code)
{
    return FormatMismatchOfferingDebugCall(candidate, text, "Code " + std::to_string(code));
}
std::string FormatCodeMismatch(TValExtFunction candidate, std::string_view text, int32_t code)
{
    return FormatMismatchOfferingDebugCall(candidate, text, "Code " + std::to_string(code));
}

std::string FormatValueMismatch(TValLongFunction candidate, std::string_view text, int32_t value)
{
    return FormatMismatchOfferingDebugCall(candidate, text, "Value " + std::to_string(value));
}
std::string FormatValueMismatch(TValInt64Function candidate, std::string_view text, int64_t value)
{
    return FormatMismatchOfferingDebugCall(candidate, text, "Value " + std::to_string(value));
}
std::string FormatValueMismatch(TValExtFunction candidate, std::string_view text, Extended value)
{
    return FormatMismatchOfferingDebugCall(candidate, text, "Value " + ScientificText(value));
}

void OfferDebugBreak(TValLongFunction candidate, const std::string& message, std::string_view text)
{
    OfferDebugCall(candidate, message, text);
}
void OfferDebugBreak(TValInt64Function candidate, const std::string& message, std::string_view text)
{
    OfferDebugCall(candidate, message, text);
}
void OfferDebugBreak(TValExtFunction candidate, const std::string& message, std::string_view text)
{
    OfferDebugCall(candidate, message, text);
}

template <class TTraits>
bool ZeroLengthProbe(TCodePointer address, TZentakChallengeCallback& callback, std::string& probeText)
{
    // A fresh text holding only the terminator: a non-null pointer whose first byte is zero,
    // with a second zero byte after it.
    probeText.assign(1, '\0');
    int32_t code = 0;
    const typename TTraits::TValue value =
        CallCandidate(reinterpret_cast<typename TTraits::TFunction>(address), probeText.c_str(), code);
    if (value == 0 && code == 1)
        return true;
    callback.ReportMessage("Failed to Handle zero-length non-nil String");
    return false;
}

template <class TTraits>
bool BeforeStartProbe(TCodePointer address, TZentakChallengeCallback& callback)
{
    return RunPageProbe(TPageProbeKind::BeforeStart, address, &InvokeCandidate<typename TTraits::TFunction>, callback);
}

template <class TTraits>
bool AfterEndProbe(TCodePointer address, TZentakChallengeCallback& callback)
{
    return RunPageProbe(TPageProbeKind::AfterEnd, address, &InvokeCandidate<typename TTraits::TFunction>, callback);
}

template bool ZeroLengthProbe<TValLongTraits>(TCodePointer, TZentakChallengeCallback&, std::string&);
template bool ZeroLengthProbe<TValInt64Traits>(TCodePointer, TZentakChallengeCallback&, std::string&);
template bool ZeroLengthProbe<TValExtTraits>(TCodePointer, TZentakChallengeCallback&, std::string&);
template bool BeforeStartProbe<TValLongTraits>(TCodePointer, TZentakChallengeCallback&);
template bool BeforeStartProbe<TValInt64Traits>(TCodePointer, TZentakChallengeCallback&);
template bool BeforeStartProbe<TValExtTraits>(TCodePointer, TZentakChallengeCallback&);
template bool AfterEndProbe<TValLongTraits>(TCodePointer, TZentakChallengeCallback&);
template bool AfterEndProbe<TValInt64Traits>(TCodePointer, TZentakChallengeCallback&);
template bool AfterEndProbe<TValExtTraits>(TCodePointer, TZentakChallengeCallback&);
