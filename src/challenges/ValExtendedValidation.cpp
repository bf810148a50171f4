#include "challenges/ValExtendedValidation.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "challenges/ValContract.h"
#include "challenges/ValExtModel.h"
#include "challenges/ValIntegerModel.h"
#include "challenges/ValTextShrinker.h"
#include "platform/Exceptions.h"

namespace {

constexpr const char* kReadAfterTerminator = "read outside the text (after its terminator)";
constexpr const char* kReadBeforeFirstByte = "read outside the text (before its first byte)";

TExtendedFinding Raised(const std::string& what, std::string expected)
{
    TExtendedFinding finding;
    finding.Kind = TFindingKind::Fault;
    finding.Value = "raised " + what;
    finding.Expected = std::move(expected);
    return finding;
}

// Works from the text alone without calling the routine, so it serves both before a call, for the
// announcement, and after one that raised and left no value.
std::string AllowedAnswers(TValTextKind kind, const std::string& text)
{
    switch (kind) {
    case TValTextKind::ValLong:
        return DescribeAllowance(ValLongAllowance(text));
    case TValTextKind::ValInt64:
        return DescribeAllowance(ValInt64Allowance(text));
    case TValTextKind::ValExt:
        return DescribeValExtAnswers(ValExtAllowedAnswers(text));
    }
    return std::string();
}

TExtendedFinding Judged(const TJudgment& judgment, std::string value, int32_t code)
{
    TExtendedFinding finding;
    finding.Kind = judgment.Kind;
    finding.Expected = judgment.Expected;
    finding.Ulps = judgment.Ulps;
    finding.Value = std::move(value);
    finding.Code = code;
    return finding;
}

// The block every text of this thread is placed in, kept for the thread's life: its pages are
// protected once.
TGuardedTextBlock& GuardedTexts()
{
    static thread_local TGuardedTextBlock block;
    return block;
}

// A routine's answer judged, with or without the words of a finding shown: a ValExt answer
// judged without them keeps the returned value, so that they can be added once it is shown.
struct TAnswered {
    TExtendedFinding Finding;
    bool Wordless = false;
    Extended Returned = 0;
    // The routine raised the overflow exception instead of returning.
    bool RaisedOverflow = false;
};

TAnswered Worded(TExtendedFinding finding)
{
    return {std::move(finding), false, 0, false};
}

void AddWords(TAnswered& answered)
{
    if (!answered.Wordless)
        return;
    TExtendedFinding& finding = answered.Finding;
    answered.Wordless = false;
    if (answered.RaisedOverflow) {
        finding.Expected = JudgeValExtOverflow(finding.Text).Expected;
        return;
    }
    const TJudgment judgment = JudgeValExt(finding.Text, answered.Returned, finding.Code);
    finding.Expected = judgment.Expected;
    finding.Ulps = judgment.Ulps;
    finding.Value = FormatValExtValue(answered.Returned);
}

// Calls the routine with the pointer to the text (null for the null text, judged as the empty
// one); a fault or any exception is an answer too.
TAnswered Answer(TValTextKind kind, TCodePointer address, const char* pointer, const std::string& text, bool words)
{
    int32_t code = 0;
    try {
        switch (kind) {
        case TValTextKind::ValLong: {
            const int32_t value = CallCandidate(reinterpret_cast<TValLongFunction>(address), pointer, code);
            return Worded(Judged(JudgeValLong(text, value, code), std::to_string(value), code));
        }
        case TValTextKind::ValInt64: {
            const int64_t value = CallCandidate(reinterpret_cast<TValInt64Function>(address), pointer, code);
            return Worded(Judged(JudgeValInt64(text, value, code), std::to_string(value), code));
        }
        case TValTextKind::ValExt: {
            const Extended value = CallCandidate(reinterpret_cast<TValExtFunction>(address), pointer, code);
            if (words)
                return Worded(Judged(JudgeValExt(text, value, code), FormatValExtValue(value), code));
            TAnswered answered{Judged({JudgeValExtKind(text, value, code), std::string()}, std::string(), code), true,
                               value, false};
            answered.Wordless = answered.Finding.Kind != TFindingKind::None;
            return answered;
        }
        }
    } catch (const EAccessViolation& e) {
        const std::optional<TGuardedSide> guard = GuardedTexts().GuardHolding(e.Address);
        if (!guard)
            return Worded(Raised(std::string(e.ClassName()) + ": " + e.Message(), AllowedAnswers(kind, text)));
        TExtendedFinding finding;
        finding.Kind = TFindingKind::ReadsOutsideText;
        finding.Value = *guard == TGuardedSide::AfterTerminator ? kReadAfterTerminator : kReadBeforeFirstByte;
        finding.Expected = AllowedAnswers(kind, text);
        return Worded(std::move(finding));
    } catch (const EOverflow& e) {
        // The overflow exception is one of the answers the float rules know.
        if (kind == TValTextKind::ValExt) {
            if (words)
                return Worded(Judged(JudgeValExtOverflow(text), std::string("raised ") + e.ClassName(), 0));
            TAnswered answered{
                Judged({JudgeValExtOverflowKind(text), std::string()}, std::string("raised ") + e.ClassName(), 0), true,
                0, true};
            answered.Wordless = answered.Finding.Kind != TFindingKind::None;
            return answered;
        }
        return Worded(Raised(std::string(e.ClassName()) + ": " + e.Message(), AllowedAnswers(kind, text)));
    } catch (const Exception& e) {
        return Worded(Raised(std::string(e.ClassName()) + ": " + e.Message(), AllowedAnswers(kind, text)));
    } catch (const std::exception& e) {
        return Worded(Raised(e.what(), AllowedAnswers(kind, text)));
    } catch (...) {
        return Worded(Raised("an unknown exception", AllowedAnswers(kind, text)));
    }
    return Worded(TExtendedFinding{});
}

// The answer to a text placed on that side, judged; the group of a failing one (with groupOf,
// only of one failing in that kind: the shrinker's texts are compared by kind first).
TAnswered JudgePlaced(TValTextKind kind, TCodePointer address, const std::string& text, TGuardedSide side, bool words,
                      std::optional<TFindingKind> groupOf = std::nullopt)
{
    TAnswered answered = Answer(kind, address, GuardedTexts().Place(text, side), text, words);
    answered.Finding.Text = text;
    const TFindingKind found = answered.Finding.Kind;
    if (found != TFindingKind::None && (!groupOf || *groupOf == found))
        answered.Finding.Group = GroupOfText(kind, text);
    return answered;
}

}  // namespace

TExtendedFinding JudgeExtendedText(TValTextKind kind, TCodePointer address, const std::string& text, TGuardedSide side)
{
    return JudgePlaced(kind, address, text, side, true).Finding;
}

std::string GroupOfText(TValTextKind kind, const std::string& text, bool nullText)
{
    if (nullText)
        return "the null text";
    switch (kind) {
    case TValTextKind::ValLong:
        return IntegerGroup(text, 32);
    case TValTextKind::ValInt64:
        return IntegerGroup(text, 64);
    case TValTextKind::ValExt:
        return ValExtGroup(text);
    }
    return std::string();
}

TGuardedSide GuardedSideOf(uint64_t k)
{
    return k % 8 == 7 ? TGuardedSide::BeforeFirstByte : TGuardedSide::AfterTerminator;
}

void RunExtendedValidationOutside(TValTextKind kind, TCodePointer address, uint64_t first, uint64_t count,
                                  bool announce, const std::function<void(const TExtendedFinding&)>& found)
{
    for (uint64_t k = first; k < std::min(first + count, TZentakChallenge::kOutsideTexts); ++k) {
        const bool null = k == 0;
        if (announce) {
            TExtendedFinding notice;
            notice.Index = k;
            notice.NullText = null;
            notice.Expected = AllowedAnswers(kind, std::string());
            notice.Group = GroupOfText(kind, std::string(), null);
            found(notice);
        }
        TExtendedFinding finding = null ? Answer(kind, address, nullptr, std::string(), true).Finding
                                        : JudgeExtendedText(kind, address, std::string());
        if (finding.Kind == TFindingKind::None)
            continue;
        finding.Index = k;
        finding.NullText = null;
        finding.Group = GroupOfText(kind, std::string(), null);
        found(finding);
    }
}

void RunExtendedValidationChunk(TValTextKind kind, TCodePointer address, uint64_t seed, uint64_t first, uint64_t count,
                                bool announce, const std::function<void(const TExtendedFinding&)>& found)
{
    // Shrinking costs up to kFindingShrinkCalls judgments: a routine that fails on many texts
    // gets the first of each kind and group in a chunk shrunk, the others are reported as
    // generated. The longest shrunk text of each so far: a text as generated that is no shorter
    // can never be among the smallest shown, so only its kind and group are passed on (it still
    // counts).
    std::map<std::pair<TFindingKind, std::string>, size_t> shrunkLength;
    // A routine with findings in a hundred groups would spend far longer shrinking than judging,
    // and run out its chunk's time: a block's judgments for shrinking are bounded, and once
    // they are spent each further group still gets a short shrink.
    int64_t shrinkCalls = kBlockShrinkCalls;
    for (uint64_t k = first; k < first + count; ++k) {
        if (k % TZentakChallenge::kShrinkBlockTexts == 0) {
            shrunkLength.clear();
            shrinkCalls = kBlockShrinkCalls;
        }
        const TValText generated = GenerateValText(kind, seed, k);
        if (announce) {
            TExtendedFinding notice;
            notice.Index = k;
            notice.Text = generated.Text;
            notice.Expected = AllowedAnswers(kind, generated.Text);
            notice.Group = GroupOfText(kind, generated.Text);
            found(notice);
        }
        const TGuardedSide side = GuardedSideOf(k);
        TAnswered answered = JudgePlaced(kind, address, generated.Text, side, false);
        const TExtendedFinding& finding = answered.Finding;
        if (finding.Kind == TFindingKind::None)
            continue;
        const auto [shrunk, isNew] = shrunkLength.try_emplace({finding.Kind, finding.Group}, 0);
        if (!isNew) {
            TExtendedFinding asGenerated;
            asGenerated.Kind = finding.Kind;
            asGenerated.Group = finding.Group;
            if (finding.Text.size() < shrunk->second) {
                AddWords(answered);
                asGenerated = finding;
            }
            asGenerated.Index = k;
            found(asGenerated);
            continue;
        }
        // Shrunk within its group, so that a text of a rarer cause is not shrunk into a commoner one.
        const TShrinkResult smaller = ShrinkValText(
            generated.Text,
            [&](const std::string& text) {
                const TExtendedFinding tried = JudgePlaced(kind, address, text, side, false, finding.Kind).Finding;
                return tried.Kind == finding.Kind && tried.Group == finding.Group;
            },
            std::clamp<int64_t>(shrinkCalls, kLeastShrinkCalls, kFindingShrinkCalls));
        shrinkCalls -= smaller.Calls;
        TExtendedFinding smallest = JudgeExtendedText(kind, address, smaller.Text, side);
        smallest.Index = k;
        shrunk->second = smallest.Text.size();
        found(smallest);
    }
}
