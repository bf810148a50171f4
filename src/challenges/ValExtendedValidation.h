// Extended validation of one routine: generated texts, each answer judged by the challenge's
// exact model, each failing text shrunk to a smallest one that fails the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "challenges/ValExactModel.h"
#include "challenges/ValTextGenerator.h"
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
    // Where only the value is wrong: how many units in the last place it lies from the value
    // the rules fix, positive where it is larger in magnitude.
    std::optional<int64_t> Ulps = std::nullopt;
};

// Shrinking one failing text may cost this many judgments, each for a long float text tens of
// microseconds.
inline constexpr int64_t kFindingShrinkCalls = 2000;

// The routine's answer to one text, judged.
TExtendedFinding JudgeExtendedText(TValTextKind kind, TCodePointer address, const std::string& text);

// Texts first .. first + count - 1 of the seed's sequence for the kind, through the routine;
// every text with a finding is passed to found, in text order, the first of each kind shrunk; a
// later one of its kind no shorter than that shrunk text is passed with its kind alone (empty
// text), since it cannot be among the smallest shown. With announce, every
// text is passed first, with kind None and what the rules allow, before the routine sees it.
void RunExtendedValidationChunk(TValTextKind kind, TCodePointer address, uint64_t seed, uint64_t first, uint64_t count,
                                bool announce, const std::function<void(const TExtendedFinding&)>& found);
