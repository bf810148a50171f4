// Extended validation of one routine: generated texts, each answer judged by the challenge's
// exact model, each failing text shrunk to a smallest one that fails the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "challenges/ValExactModel.h"
#include "challenges/ValTextGenerator.h"
#include "challenges/ValValidationKit.h"
#include "framework/ZentakChallengeUnit.h"

// One text on which the routine and the model disagree.
struct TExtendedFinding {
    // The generated text's number in the seed's sequence.
    uint64_t Index = 0;
    TFindingKind Kind = TFindingKind::None;
    // The shrunk text, and the routine's answer to it: the value as the validators print it, or
    // "raised <exception>: <message>" when the routine raised one (Code is then 0).
    std::string Text;
    std::string Value;
    int32_t Code = 0;
    // What the rules allow for the shrunk text.
    std::string Expected;
    // The routine was given the null pointer (Text is then empty).
    bool NullText = false;
    // Where only the value is wrong: how many units in the last place it lies from the value
    // the rules fix, positive where it is larger in magnitude.
    std::optional<int64_t> Ulps = std::nullopt;
    // The name of the text's group within its kind (GroupOfText): texts of one group share a
    // likely cause.
    std::string Group = std::string();
};

// Shrinking one failing text may cost this many judgments, each for a long float text tens of
// microseconds.
inline constexpr int64_t kFindingShrinkCalls = 2000;
// All the shrinking of one block of texts (TZentakChallenge::kShrinkBlockTexts) may cost this
// many, and a group met after that this many.
inline constexpr int64_t kBlockShrinkCalls = kFindingShrinkCalls;
inline constexpr int64_t kLeastShrinkCalls = 10;

// The routine's answer to one text, judged. The text is placed against an inaccessible page on
// that side; a read of that page, or of the one on the other side, is a finding of its own kind.
TExtendedFinding JudgeExtendedText(TValTextKind kind, TCodePointer address, const std::string& text,
                                   TGuardedSide side = TGuardedSide::AfterTerminator);
// The group of a text of the kind (ValExtGroup, IntegerGroup); "the null text" for the null one.
std::string GroupOfText(TValTextKind kind, const std::string& text, bool nullText = false);

// The side generated text k is placed on: every eighth text right after an inaccessible page,
// the others right before one.
TGuardedSide GuardedSideOf(uint64_t k);

// The texts outside the generated sequence (TZentakChallenge::kOutsideTexts: 0 the null text,
// 1 the empty one, a pointer to a zero byte), first .. first + count - 1 of them, through the
// routine; each with a finding is passed to found with its number (with announce, every one is
// announced first, as below).
void RunExtendedValidationOutside(TValTextKind kind, TCodePointer address, uint64_t first, uint64_t count,
                                  bool announce, const std::function<void(const TExtendedFinding&)>& found);

// Texts first .. first + count - 1 of the seed's sequence for the kind, through the routine;
// every text with a finding is passed to found, in text order, the first of each kind and group
// shrunk within its group; a later one of its kind and group no shorter than that shrunk text is
// passed with its kind and group alone (empty text and value), since it cannot be among the
// smallest shown. With announce, every text is passed first, with kind None, its group and what
// the rules allow, before the routine sees it.
void RunExtendedValidationChunk(TValTextKind kind, TCodePointer address, uint64_t seed, uint64_t first, uint64_t count,
                                bool announce, const std::function<void(const TExtendedFinding&)>& found);
