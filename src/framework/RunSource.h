// Where the runs of a request take place. The manager asks its source for each validator and
// benchmark run in the order of the request and treats the answer exactly as the guarded
// runner's own: messages through the callback, then the verdict or score. The default source
// is the challenge's guarded runner in this process; the engine's source runs the work in
// worker processes, ahead of time and side by side, and replays it here in order.
//
// The progress the callback receives means what the source's runs are made of: in this
// process, the running validator's or benchmark's own steps (position of its total); from
// workers, the units of the whole validation request settled so far (position of all units).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ZentakChallengeUnit.h"
#include "reports/ResultsModel.h"

// A finding of an extended validation with its generated text's number in the sequence.
struct TNumberedFinding {
    uint64_t Index = 0;
    TResultsFinding Finding;
};

// One validation request: a challenge and the functions of it to validate, in order.
struct TValidationRequest {
    TZentakChallenge* Challenge = nullptr;
    std::vector<TZentakChallengeFunction*> Functions;
};

class TRunSource {
public:
    virtual ~TRunSource() = default;

    // Texts of one extended validation that may end a worker before the rest is left unjudged.
    static constexpr int32_t kMaxFaultTexts = 20;

    // Around one validation request, with every function of it, so that work can start ahead.
    // EndValidation runs also when the request ends by an exception.
    virtual void BeginValidation(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions)
    {
        (void)challenge;
        (void)functions;
    }
    virtual bool RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                              TZentakChallengeCallback& callback)
    {
        return challenge->RunValidator(function, index, callback);
    }
    virtual void EndValidation() {}
    // The validation requests that follow, in this order (one command over several challenges),
    // so that their work can start ahead and no request waits for the last units of the one
    // before. An empty list forgets them; a request that is not the next one expected is run
    // on its own, as without this call.
    virtual void ExpectValidations(const std::vector<TValidationRequest>& requests) { (void)requests; }

    // Extended validation of one function over the texts outside the sequence (the null and the
    // empty text), then texts 0 .. count - 1 of the seed's generated sequence: every finding
    // into findings, first those outside the sequence (numbered 0, NullText set for the null
    // text), then in text order; unjudged, the texts left out because the routine ended its
    // worker too often. False for a challenge without an exact model. The default judges the
    // texts here, in steps that report the progress.
    virtual bool RunExtendedValidation(TZentakChallenge* challenge, TZentakChallengeFunction* function, uint64_t seed,
                                       uint64_t count, std::vector<TNumberedFinding>& findings, uint64_t& unjudged,
                                       TZentakChallengeCallback& callback)
    {
        unjudged = 0;
        challenge->RunExtendedValidationOutside(function, 0, TZentakChallenge::kOutsideTexts, false,
                                                [&](uint64_t index, const TResultsFinding& finding) {
                                                    TNumberedFinding numbered{0, finding};
                                                    numbered.Finding.NullText = index == TZentakChallenge::kNullText;
                                                    findings.push_back(std::move(numbered));
                                                });
        constexpr uint64_t kStep = 16 * TZentakChallenge::kShrinkBlockTexts;
        for (uint64_t first = 0; first < count; first += kStep) {
            const bool modelled =
                challenge->RunExtendedValidation(function, seed, first, std::min(kStep, count - first), false,
                                                 [&](uint64_t index, const TResultsFinding& finding) {
                                                     findings.push_back({index, finding});
                                                 });
            if (!modelled)
                return false;
            callback.ReportProgress(static_cast<int32_t>((first + std::min(kStep, count - first)) * 1000 / count),
                                    1000);
        }
        return true;
    }

    // The settle wait and the raised priority before a benchmark request over functionCount
    // functions belong to the process that runs its benchmarks. False (the default): the
    // manager does them here. True: the source has passed them on to that process, which
    // settles and raises its own priority before its first benchmark.
    virtual bool ForwardsBenchmarkPreparation(int32_t functionCount)
    {
        (void)functionCount;
        return false;
    }
    // Around one benchmark request; EndBenchmarks runs also when it ends by an exception.
    virtual void BeginBenchmarks(TZentakChallenge* challenge) { (void)challenge; }
    virtual double RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                TZentakChallengeCallback& callback)
    {
        return challenge->RunBenchmark(function, index, callback);
    }
    virtual void EndBenchmarks() {}
    // The process that runs the benchmarks, whose disturbance is measured: 0 for this one, -1
    // while there is none yet.
    virtual int32_t BenchmarkProcessId() const { return 0; }
    // The processor the benchmarks are pinned to; -1 when they are not.
    virtual int32_t BenchmarkProcessor() const { return -1; }
};
