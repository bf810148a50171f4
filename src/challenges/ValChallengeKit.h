// What the three Val challenge classes share. A challenge is its description: name, version,
// class name, benchmark list and validator table; TValChallenge turns a description into the
// operations of the framework's challenge class, and SingleInstance is each module's accessor.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "challenges/ValTextGenerator.h"
#include "challenges/ValValidationKit.h"
#include "framework/ZentakChallengeUnit.h"
#include "platform/Exceptions.h"

// One validator of a challenge. Its place in the table is its number in messages and reports;
// the chunking travels with the entry, so inserting a validator moves no other's.
struct TValidatorEntry {
    // What it checks: for the code and for listings in tests, never printed.
    const char* Name;
    TValidatorFunction Routine;
    // Into how many chunks it may be cut to run side by side (1: it cannot be cut).
    int32_t ChunkCount;
};

struct TValChallengeDescription {
    const char* Name;  // GetName
    const char* Version;  // GetVersion
    const char* ClassName;  // selects the challenge on the command line
    // The texts the extended validation generates and judges with the exact model of this kind.
    TValTextKind TextKind;
    std::span<const TBenchmarkFunction> Benchmarks;
    std::span<const TValidatorEntry> Validators;
};

class TValChallenge : public TZentakChallenge {
public:
    const TBenchmarkFunctionArray& GetBenchmarks() override;
    std::string GetName() const override;
    const TValidatorFunctionArray& GetValidators() override;
    std::string GetVersion() const override;
    std::string ClassName() const override;
    // The entry's chunk count; 1 for an index outside the table.
    int32_t ValidatorChunkCount(int32_t index) const override;
    // Through the challenge's exact model (ValExactModel.h) over its generated texts.
    bool RunExtendedValidation(TZentakChallengeFunction* function, uint64_t seed, uint64_t first, uint64_t count,
                               bool announce, const TFindingHandler& found) override;
    void RunExtendedValidationOutside(TZentakChallengeFunction* function, uint64_t first, uint64_t count, bool announce,
                                      const TFindingHandler& found) override;

    // The validator table in list order, names and chunking included.
    std::span<const TValidatorEntry> ValidatorEntries() const { return FDescription.Validators; }

protected:
    explicit TValChallenge(const TValChallengeDescription& description) : FDescription(description) {}

private:
    const TValChallengeDescription& FDescription;
};

// The zero-length probe as a validator of one module, which keeps the probe's text between runs
// and releases it at shutdown.
template <class TTraits, std::string& ProbeText>
bool ZeroLengthValidator(TCodePointer address, TZentakChallengeCallback& callback)
{
    return ZeroLengthProbe<TTraits>(address, callback, ProbeText);
}

// A module's accessor: the registered object of TChallenge, created and registered on the first
// call and kept in instance.
template <class TChallenge>
TChallenge* SingleInstance(TChallenge*& instance, const char* accessorName, const TValChallengeDescription& description)
{
    if (!instance) {
        auto* challenge = dynamic_cast<TChallenge*>(RegisterChallenge(&CreateChallenge<TChallenge>));
        if (!challenge)
            AssertionFailed(std::string(accessorName) + ": the registered challenge is not a " + description.ClassName);
        instance = challenge;
    }
    return instance;
}
