// Where the runs of a request take place. The manager asks its source for each validator and
// benchmark run in the order of the request and treats the answer exactly as the guarded
// runner's own: messages through the callback, then the verdict or score. The default source
// is the challenge's guarded runner in this process; the engine's source runs the work in
// worker processes, ahead of time and side by side, and replays it here in order.
#pragma once

#include <cstdint>

#include "framework/ZentakChallengeUnit.h"

class TRunSource {
public:
    virtual ~TRunSource() = default;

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

    // Around one benchmark request; EndBenchmarks runs also when it ends by an exception.
    virtual void BeginBenchmarks(TZentakChallenge* challenge) { (void)challenge; }
    virtual double RunBenchmark(TZentakChallenge* challenge, TZentakChallengeFunction* function, int32_t index,
                                TZentakChallengeCallback& callback)
    {
        return challenge->RunBenchmark(function, index, callback);
    }
    virtual void EndBenchmarks() {}
};
