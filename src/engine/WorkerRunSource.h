// The engine's run source: validation and benchmark requests run in worker processes. A
// validation request runs as planned by TValidationScheduler, side by side on up to Jobs
// workers, together with the requests expected after it; the manager then receives every run
// in the request's order, replayed from what the workers sent, exactly as a run in this process
// would have given it. Benchmarks run in one
// worker, one at a time and beside nothing else; that worker does the request's settle wait and
// runs at raised priority.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CandidateLibraryTrial.h"
#include "engine/EngineSettings.h"
#include "framework/RunSource.h"

class TValidationScheduler;
class TWorkerPool;

class TWorkerRunSource : public TRunSource {
public:
    explicit TWorkerRunSource(TEngineSettings settings);
    ~TWorkerRunSource() override;

    void BeginValidation(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions) override;
    // Only for a function of the running request: anything else breaks the manager's order of
    // calls and raises EAssertionFailed, since the workers would not have run it.
    bool RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                      TZentakChallengeCallback& callback) override;
    // The workers go on with the expected requests after this one, or end.
    void EndValidation() override;
    void ExpectValidations(const std::vector<TValidationRequest>& requests) override;

    // The ranges of texts of a TExtendedValidationPlan, side by side on up to Jobs workers,
    // which stay for the next routine.
    bool RunExtendedValidation(TZentakChallenge* challenge, TZentakChallengeFunction* function, uint64_t seed,
                               uint64_t count, std::vector<TNumberedFinding>& findings, uint64_t& unjudged,
                               TZentakChallengeCallback& callback) override;

    // True for a request over at least one function: its benchmark worker settles and raises
    // its own priority before its first benchmark.
    bool ForwardsBenchmarkPreparation(int32_t functionCount) override;
    void BeginBenchmarks(TZentakChallenge* challenge) override;
    double RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                        TZentakChallengeCallback& callback) override;
    void EndBenchmarks() override;
    int32_t BenchmarkProcessId() const override;
    int32_t BenchmarkProcessor() const override;

    // Ends the running request as soon as the program next waits for its workers: every worker
    // is ended and the request raises EAbort ("Operation aborted").
    void RequestCancel();

private:
    // Between two waits for workers: the idle hook, and the end of a cancelled request.
    void BetweenWaits();
    std::chrono::milliseconds WaitLength() const;

    TEngineSettings FSettings;
    std::unique_ptr<TValidationScheduler> FValidation;
    // The extended validation's workers, kept from one routine to the next until another kind
    // of request runs.
    std::unique_ptr<TWorkerPool> FExtendedWorkers;
    // One slot.
    std::unique_ptr<TWorkerPool> FBenchmarkWorker;
    bool FCancelRequested = false;
    // Where the running benchmark worker was pinned; -1 while none is.
    int32_t FBenchmarkProcessor = -1;
};
