#include "challenges/ValChallengeKit.h"

#include "challenges/ValExtRounding.h"
#include "challenges/ValExtendedValidation.h"

const TBenchmarkFunctionArray& TValChallenge::GetBenchmarks()
{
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
    if (index < 0 || static_cast<std::size_t>(index) >= FDescription.Validators.size())
        return 1;
    return FDescription.Validators[static_cast<std::size_t>(index)].ChunkCount;
}

bool TValChallenge::RunExtendedValidation(TZentakChallengeFunction* function, uint64_t seed, uint64_t first,
                                          uint64_t count, bool announce, const TFindingHandler& found)
{
    const std::string name = FDescription.Name;
    TValTextKind kind;
    if (name == "ValLong")
        kind = TValTextKind::ValLong;
    else if (name == "ValInt64")
        kind = TValTextKind::ValInt64;
    else if (name == "ValExt" && HasExactValExtModel())
        kind = TValTextKind::ValExt;
    else
        return false;
    RunExtendedValidationChunk(kind, function->Address, seed, first, count, announce,
                               [&](const TExtendedFinding& finding) {
                                   found(finding.Index,
                                         {FindingKindName(finding.Kind), finding.Text, finding.Value, finding.Code,
                                          finding.Expected, finding.Ulps});
                               });
    return true;
}
