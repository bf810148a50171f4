// The engine: validation and benchmark requests run in worker processes. A validation request
// is cut into units (function, validator, chunk), which run side by side on up to Jobs workers
// in an order that finds failing functions early; the manager then receives every run in the
// request's order, replayed from what the workers sent, exactly as a run in this process would
// have given it. Benchmarks run in one worker, one at a time and beside nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/RunSource.h"

struct TEngineSettings {
    // Workers that run side by side; at least 1.
    int32_t Jobs = 1;
    // A unit that runs longer is ended and fails.
    int32_t TimeLimitSeconds = 300;
    // The program to start as a worker, and what follows its worker switch.
    std::string WorkerExecutable;
    std::vector<std::string> WorkerArguments;
    // Called at least every 40 ms while the program waits for its workers (a window keeps
    // painting there); may call RequestCancel on the source.
    std::function<void()> Idle;
};

// The number of processors in this process's affinity mask.
int32_t DefaultJobCount();
// This process's own executable.
std::string OwnExecutable();

// Loads the libraries, in order, in a worker process of its own, as a trial: a library whose
// code crashes while it loads, or that the loader refuses, then costs only that process. Gives
// why it failed (the loader's refusal, or how the process ended), or an empty text.
std::string TryCandidateLibraries(const TEngineSettings& settings, const std::vector<std::string>& libraries);
// Tries the library (after those loaded already) in a process of its own, then loads it here:
// a refusal, also a crash while it loads in the trial, raises ECandidateLibraryError naming it.
void LoadCandidateLibraryAfterTrial(const TEngineSettings& settings, const std::string& fileName);
// The worker arguments that make workers load the libraries in the same order.
std::vector<std::string> LibraryArguments(const std::vector<std::string>& libraries);

class TWorkerRunSource : public TRunSource {
public:
    explicit TWorkerRunSource(TEngineSettings settings);
    ~TWorkerRunSource() override;

    void BeginValidation(TZentakChallenge* challenge, const std::vector<TZentakChallengeFunction*>& functions) override;
    bool RunValidator(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                      TZentakChallengeCallback& callback) override;
    void EndValidation() override;

    void BeginBenchmarks(TZentakChallenge* challenge) override;
    double RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                        TZentakChallengeCallback& callback) override;
    void EndBenchmarks() override;

    // Ends the running request as soon as the program next waits for its workers: every worker
    // is ended and the request raises EAbort ("Operation aborted").
    void RequestCancel();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
