// The challenge model: registered routine records, the challenge base class with its guarded
// runners, the callback through which validators and benchmarks talk back, and the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/ResultsModel.h"

// Entry point of a registered routine; cast to the challenge's calling form before calling.
using TCodePointer = void (*)();

enum TValidationStatus : uint8_t { vsFailed = 0, vsPassed = 1, vsNotValidated = 2 };

extern const char* const AuthorNames[11];
extern const char* const CategoryNames[9];

// The author and category lists: the fixed names above, then the names that loaded candidate
// libraries added, in the order they came. A record's Author and Category index these lists.
int32_t AuthorCount();
const char* AuthorName(int32_t index);
int32_t CategoryCount();
const char* CategoryName(int32_t index);
// The index of the name, added at the end when it is new; -1 when the list is full (256 names).
int32_t AuthorIndex(const std::string& name);
int32_t CategoryIndex(const std::string& name);

struct TZentakChallengeFunction {
    std::string Name;
    std::string Description;
    TCodePointer Address = nullptr;
    uint8_t Category = 0;
    uint8_t Author = 0;
    uint8_t ValidationStatus = vsNotValidated;
};

TZentakChallengeFunction MakeChallengeFunction(const std::string& name, const std::string& description,
                                               TCodePointer address, uint8_t category, uint8_t author);

// The share of a validator's steps that one run covers: part Index of Count equal parts, so the
// big sweeps can run side by side. A run that goes through every step of its part sets
// Completed; one that stops early (its validator gave up at a failure) leaves it false.
struct TWorkChunk {
    int32_t Index = 0;
    int32_t Count = 1;
    bool Completed = false;
};

// The messages of one run that are passed on; the one that reaches the cap aborts the run.
inline constexpr int32_t kMaxRunMessages = 256;

class TZentakChallengeCallback {
public:
    std::function<void(const std::string& text)> MessageHandler;
    std::function<void(int32_t position, int32_t maximum)> ProgressHandler;
    // The whole of every validator unless a worker runs only a part of it.
    TWorkChunk Chunk;

    void ReportMessage(const std::string& text) const
    {
        if (MessageHandler)
            MessageHandler(text);
    }
    void ReportProgress(int32_t position, int32_t maximum) const
    {
        if (ProgressHandler)
            ProgressHandler(position, maximum);
    }
};

using TBenchmarkFunction = double (*)(TCodePointer address, TZentakChallengeCallback& callback);
using TValidatorFunction = bool (*)(TCodePointer address, TZentakChallengeCallback& callback);
using TBenchmarkFunctionArray = std::vector<TBenchmarkFunction>;
using TValidatorFunctionArray = std::vector<TValidatorFunction>;

class TZentakChallenge {
public:
    TZentakChallenge() = default;
    virtual ~TZentakChallenge() = default;
    TZentakChallenge(const TZentakChallenge&) = delete;
    TZentakChallenge& operator=(const TZentakChallenge&) = delete;

    virtual const TBenchmarkFunctionArray& GetBenchmarks() = 0;
    virtual std::string GetName() const = 0;
    virtual const TValidatorFunctionArray& GetValidators() = 0;
    virtual std::string GetVersion() const = 0;
    // The class name by which the console selects a challenge ("TZentakChallengeValLong").
    virtual std::string ClassName() const = 0;
    // Into how many chunks validator index may be cut to run side by side (1: it cannot be).
    virtual int32_t ValidatorChunkCount(int32_t index) const
    {
        (void)index;
        return 1;
    }
    // Extended validation: texts first .. first + count - 1 of the seed's generated sequence
    // through the function, each answer judged by the challenge's exact model, each finding
    // (kind, shrunk text, answer, what the rules allow) passed to found with its text's number,
    // in text order. With announce, each text is first passed with an empty kind and what the
    // rules allow for it, before the routine sees it: should the routine end the process, the
    // last announcement names the text. False, and nothing run, for a challenge without an
    // exact model.
    using TFindingHandler = std::function<void(uint64_t index, const TResultsFinding& finding)>;
    virtual bool RunExtendedValidation(TZentakChallengeFunction* function, uint64_t seed, uint64_t first,
                                       uint64_t count, bool announce, const TFindingHandler& found)
    {
        (void)announce;
        (void)function;
        (void)seed;
        (void)first;
        (void)count;
        (void)found;
        return false;
    }
    // The texts outside the generated sequence, tried once per function: 0 is the null text, 1
    // the empty one. Texts first .. first + count - 1 of them, passed like those above; nothing
    // for a challenge without an exact model.
    static constexpr uint64_t kOutsideTexts = 2;
    // The generated texts fall in blocks of this many, each shrinking its findings afresh: a
    // range of texts judged at once starts at a multiple of it, so that the findings shown do
    // not depend on how the texts were cut into ranges.
    static constexpr uint64_t kShrinkBlockTexts = 4096;
    static constexpr uint64_t kNullText = 0;
    virtual void RunExtendedValidationOutside(TZentakChallengeFunction* function, uint64_t first, uint64_t count,
                                              bool announce, const TFindingHandler& found)
    {
        (void)function;
        (void)first;
        (void)count;
        (void)announce;
        (void)found;
    }

    TZentakChallengeFunction* RegisterFunction(const TZentakChallengeFunction& function);
    int32_t FunctionCount() const;
    TZentakChallengeFunction* GetFunctions(int32_t index) const;
    int32_t BenchmarkCount();
    int32_t ValidatorCount();

    double RunBenchmark(TZentakChallengeFunction* function, int32_t index, TZentakChallengeCallback& callback);
    bool RunValidator(TZentakChallengeFunction* function, int32_t index, TZentakChallengeCallback& callback);

protected:
    void AddBenchmark(TBenchmarkFunction routine);
    void AddValidator(TValidatorFunction routine);

    TBenchmarkFunctionArray Benchmarks;
    TValidatorFunctionArray Validators;

private:
    // Records never move: results refer to them by pointer.
    std::vector<std::unique_ptr<TZentakChallengeFunction>> Functions;
};

using TZentakChallengeArray = std::vector<TZentakChallenge*>;
// The "class reference" of a challenge: creates a new object of that class.
using TZentakChallengeClass = std::unique_ptr<TZentakChallenge> (*)();

template <class T>
std::unique_ptr<TZentakChallenge> CreateChallenge()
{
    return std::make_unique<T>();
}

TZentakChallenge* RegisterChallenge(TZentakChallengeClass challengeClass);
TZentakChallengeArray GetChallenges();
void ReleaseChallenges();

// Counts per second of the performance counter, read once at start-up.
extern int64_t PerformanceFrequency;
// When set, a failed check offers to break into a debugger.
extern bool BreakOnFailure;

// Sets the process-wide values: fault handlers, the extended-precision environment, the
// format settings, PerformanceFrequency and BreakOnFailure.
void InitializeFramework();
// Puts the values back as they were before start-up: default format settings, no counter
// frequency, BreakOnFailure off and no debug question (which may point into a closed window).
// The fault handlers and the floating-point setting stay: they belong to the process, and
// installing them again is harmless.
void FinalizeFramework();
