/*
 * Turns a constant challenge description into the answers the framework asks for. The benchmark
 * and validator lists are filled from the description on the first request and then reused, while
 * names and chunk counts are read from it directly. Both extended validation calls first settle
 * whether an exact model exists, then run the free routine of the same purpose and convert each
 * finding before handing it on.
 */
#include "challenges/ValChallengeKit.h"

#include <optional>

#include "challenges/ValExtRounding.h"
#include "challenges/ValExtendedValidation.h"

const TBenchmarkFunctionArray& TValChallenge::GetBenchmarks()
{
    // An empty list means not yet filled; without this test each call would append the benchmarks
    // again.
    if (Benchmarks.empty())
        for (TBenchmarkFunction benchmark : FDescription.Benchmarks)
            AddBenchmark(benchmark);
    return Benchmarks;
}

std::string TValChallenge::GetName() const
{
    return FDescription.Name;
}

const TValidatorFunctionArray& TValChallenge::GetValidators()
{
    if (Validators.empty())
        for (const TValidatorEntry& entry : FDescription.Validators)
            AddValidator(entry.Routine);
    return Validators;
}

std::string TValChallenge::GetVersion() const
{
    return FDescription.Version;
}

std::string TValChallenge::ClassName() const
{
    return FDescription.ClassName;
}

int32_t TValChallenge::ValidatorChunkCount(int32_t index) const
{
    // Reads the description, not the lazily filled list, so the count is right even before
    // GetValidators has run.
    if (index < 0 || static_cast<std::size_t>(index) >= FDescription.Validators.size())
        return 1;
    return FDescription.Validators[static_cast<std::size_t>(index)].ChunkCount;
}

namespace {

// The kind whose exact model judges the texts; none where this build has no such model.
std::optional<TValTextKind> ModelledKind(TValTextKind kind)
{
    // Only ValExt depends on the build; the other kinds pass through unchanged.
    if (kind == TValTextKind::ValExt && !HasExactValExtModel())
        return std::nullopt;
    return kind;
}

// A finding as it travels to the results model.
TResultsFinding ResultsFindingOf(const TExtendedFinding& finding)
{
    // The finding's index is not copied here; callers pass it separately as the handler's first
    // argument.
    TResultsFinding result;
    result.Kind = FindingKindName(finding.Kind);
    result.Text = finding.Text;
    result.Value = finding.Value;
    result.Code = finding.Code;
    result.Expected = finding.Expected;
    result.Group = finding.Group;
    result.NullText = finding.NullText;
    result.Ulps = finding.Ulps;
    return result;
}

}  // namespace

bool TValChallenge::RunExtendedValidation(TZentakChallengeFunction* function, uint64_t seed, uint64_t first,
                                          uint64_t count, bool announce, const TFindingHandler& found)
{
    const std::optional<TValTextKind> kind = ModelledKind(FDescription.TextKind);
    // False means that no text was tried; true means the chunk ran, whether or not it produced
    // findings.
    if (!kind)
        return false;
    RunExtendedValidationChunk(
        *kind, function->Address, seed, first, count, announce,
        [&](const TExtendedFinding& finding) { found(finding.Index, ResultsFindingOf(finding)); });
    return true;
}

void TValChallenge::RunExtendedValidationOutside(TZentakChallengeFunction* function, uint64_t first, uint64_t count,
                                                 bool announce, const TFindingHandler& found)
{
    const std::optional<TValTextKind> kind = ModelledKind(FDescription.TextKind);
    // Returns silently without a model. The call below needs its leading :: because the member of
    // the same name would otherwise hide the free function.
    if (!kind)
        return;
    ::RunExtendedValidationOutside(
        *kind, function->Address, first, count, announce,
        [&](const TExtendedFinding& finding) { found(finding.Index, ResultsFindingOf(finding)); });
}
