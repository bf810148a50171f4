/*
 * Runs a challenge's benchmarks and validators under guard and keeps the process-wide registry of
 * challenge objects, along with the author and category name lists. Both runners save the
 * floating-point control state, call the routine, put the state back and only then report through
 * the callback, so an exception or a changed register becomes a failed result with messages. The
 * registry owns the challenges, and the plain pointers handed out stay valid until
 * ReleaseChallenges. InitializeFramework and FinalizeFramework set and reset the shared values.
 */
#include "framework/ZentakChallengeUnit.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <iterator>
#include <mutex>
#include <typeinfo>

#include "framework/DebugQuestion.h"
#include "framework/UtilsUnit.h"
#include "platform/Exceptions.h"
#include "platform/ExtendedUnit.h"
#include "platform/Faults.h"
#include "platform/FormatSettings.h"
#include "platform/PerformanceCounter.h"

// Records store a position in the combined list, so reordering these names or inserting one
// changes what existing index values mean.
const char* const AuthorNames[11] = {
    "(RTL function)",        "(modified RTL function)", "Halvor Brennick",    "Quillan Marsh",
    "Torben Ulvik Mossberg", "Nils R. Ekwall",          "Petra Vinsky Lorne", "Marit Solberg Quist",
    "Idris Pemberly",        "Vasko Drennan",           "Lio Farrant",
};

const char* const CategoryNames[9] = {
    "Generic", "IA32", "IA32Ext", "MMX", "SSE", "SSE2", "SSE3", "3D-Now!", "3D-Now!+",
};

namespace {

// Names beyond the fixed ones, added by candidate libraries.
std::vector<std::string> AddedAuthors;
std::vector<std::string> AddedCategories;

// Treats the fixed and added names as one list: with 11 fixed names, index 10 is the last fixed
// one and index 11 is added[0]. An index outside both gives an empty string. A pointer to an added
// name holds only until that list next grows or is cleared.
template <size_t N>
const char* NameOf(const char* const (&fixed)[N], const std::vector<std::string>& added, int32_t index)
{
    if (index >= 0 && static_cast<size_t>(index) < N)
        return fixed[index];
    if (index >= 0 && static_cast<size_t>(index) - N < added.size())
        return added[static_cast<size_t>(index) - N].c_str();
    return "";
}

// Looks through both lists before adding, so a known name gets its existing index and no name is
// added twice. Callers must test for -1 before narrowing the result, because in a uint8_t it
// becomes 255, which is also the last valid index.
template <size_t N>
int32_t IndexOf(const char* const (&fixed)[N], std::vector<std::string>& added, const std::string& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == fixed[i])
            return static_cast<int32_t>(i);
    for (size_t i = 0; i < added.size(); ++i)
        if (name == added[i])
            return static_cast<int32_t>(N + i);
    // Records keep the index in one byte.
    if (N + added.size() >= 256)
        return -1;
    added.push_back(name);
    // The name is already in the list here: the first one added after 9 fixed names gets 9 + 1 - 1
    // = 9.
    return static_cast<int32_t>(N + added.size() - 1);
}

}  // namespace

int32_t AuthorCount()
{
    return static_cast<int32_t>(std::size(AuthorNames) + AddedAuthors.size());
}
const char* AuthorName(int32_t index)
{
    return NameOf(AuthorNames, AddedAuthors, index);
}
int32_t CategoryCount()
{
    return static_cast<int32_t>(std::size(CategoryNames) + AddedCategories.size());
}
const char* CategoryName(int32_t index)
{
    return NameOf(CategoryNames, AddedCategories, index);
}
int32_t AuthorIndex(const std::string& name)
{
    return IndexOf(AuthorNames, AddedAuthors, name);
}
int32_t CategoryIndex(const std::string& name)
{
    return IndexOf(CategoryNames, AddedCategories, name);
}

// Zero outside the span between InitializeFramework and FinalizeFramework, so code that divides by
// it must run within that span.
int64_t PerformanceFrequency = 0;
bool BreakOnFailure = false;

TZentakChallengeFunction MakeChallengeFunction(const std::string& name, const std::string& description,
                                               TCodePointer address, uint8_t category, uint8_t author)
{
    TZentakChallengeFunction result;
    result.Name = name;
    result.Description = description;
    result.Address = address;
    result.Category = category;
    result.Author = author;
    result.ValidationStatus = vsNotValidated;
    return result;
}

// Stores a copy on the heap, so the returned pointer survives later growth of the list. Duplicates
// are not looked for: registering the same function twice gives two records.
TZentakChallengeFunction* TZentakChallenge::RegisterFunction(const TZentakChallengeFunction& function)
{
    auto record = std::make_unique<TZentakChallengeFunction>(function);
    TZentakChallengeFunction* stored = record.get();
    Functions.push_back(std::move(record));
    return stored;
}

int32_t TZentakChallenge::FunctionCount() const
{
    return static_cast<int32_t>(Functions.size());
}

TZentakChallengeFunction* TZentakChallenge::GetFunctions(int32_t index) const
{
    if (index < 0 || index >= FunctionCount())
        AssertionFailed(ClassName() + ".GetFunctions: function index " + std::to_string(index) + " out of bounds");
    return Functions[static_cast<size_t>(index)].get();
}

// Counts through the virtual getter rather than the Benchmarks member, so it agrees with the list
// RunBenchmark indexes even where a challenge supplies another one.
int32_t TZentakChallenge::BenchmarkCount()
{
    return static_cast<int32_t>(GetBenchmarks().size());
}

int32_t TZentakChallenge::ValidatorCount()
{
    return static_cast<int32_t>(GetValidators().size());
}

void TZentakChallenge::AddBenchmark(TBenchmarkFunction routine)
{
    Benchmarks.push_back(routine);
}

void TZentakChallenge::AddValidator(TValidatorFunction routine)
{
    Validators.push_back(routine);
}

namespace {

// Kind and message of the exception being handled, whatever its type: candidates are other
// people's code and may throw anything.
struct TCaughtException {
    std::string Kind;
    std::string Message;
};

// Falls back to the raw type name when demangling fails. The demangled buffer comes from malloc,
// hence the free.
std::string DemangledTypeName(const char* name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr)
        return name;
    std::string result(demangled);
    std::free(demangled);
    return result;
}

// Rethrows the current exception to sort it by type, so it may only be called while a handler is
// active; otherwise the bare throw ends the program.
TCaughtException DescribeCurrentException()
{
    try {
        throw;
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    } catch (const std::exception& e) {
        return {DemangledTypeName(typeid(e).name()), e.what()};
    } catch (...) {
        return {"unknown", "unknown exception"};
    }
}

// Messages count from one: index 0 is reported as "benchmark 1".
void ReportUncaught(TZentakChallengeCallback& callback, const char* what, int32_t index)
{
    const TCaughtException caught = DescribeCurrentException();
    callback.ReportMessage("Uncaught " + caught.Kind + " exception in " + what + " " + std::to_string(index + 1) +
                           ": " + QuoteLiteral(caught.Message));
}

// A routine that leaves the floating-point control registers changed would spoil the verdicts
// and timings of every routine after it, so the setting found before the run is put back at
// once, before any more of the program's own code runs. Gives one text per changed register.
std::vector<std::string> TakeBackFloatEnvironment(const TFloatEnvironment& before)
{
    const TFloatEnvironment after = ReadFloatEnvironment();
    if (after == before)
        return {};
    // Restoring comes before describing, so the texts are built under the program's own setting.
    // An empty result means nothing changed, and both runners rely on that.
    RestoreFloatEnvironment(before);
    return DescribeFloatEnvironmentChange(before, after);
}

void ReportChanges(TZentakChallengeCallback& callback, const std::vector<std::string>& changes)
{
    try {
        for (const std::string& change : changes)
            callback.ReportMessage(change);
    } catch (const AbortException&) {
        // The message cap was reached; the run has failed already.
    }
}

}  // namespace

// Gives the routine's score, or -1.0 when it threw or left the control registers changed; in the
// second case a finished score is discarded.
double TZentakChallenge::RunBenchmark(TZentakChallengeFunction* function, int32_t index,
                                      TZentakChallengeCallback& callback)
{
    const TBenchmarkFunctionArray& benchmarks = GetBenchmarks();
    if (index < 0 || index >= static_cast<int32_t>(benchmarks.size()))
        AssertionFailed(ClassName() + ".RunBenchmark: benchmark index " + std::to_string(index) + " out of bounds");
    const TFloatEnvironment environment = ReadFloatEnvironment();
    double score;
    try {
        score = benchmarks[static_cast<size_t>(index)](function->Address, callback);
    } catch (const abi::__forced_unwind&) {
        // Thread cancellation unwinds through this exception, and the C library ends the process
        // if a handler swallows it.
        throw;
    } catch (...) {
        const std::vector<std::string> changes = TakeBackFloatEnvironment(environment);
        ReportUncaught(callback, "benchmark", index);
        ReportChanges(callback, changes);
        return -1.0;
    }
    const std::vector<std::string> changes = TakeBackFloatEnvironment(environment);
    if (changes.empty())
        return score;
    ReportChanges(callback, changes);
    return -1.0;
}

bool TZentakChallenge::RunValidator(TZentakChallengeFunction* function, int32_t index,
                                    TZentakChallengeCallback& callback)
{
    const TValidatorFunctionArray& validators = GetValidators();
    if (index < 0 || index >= static_cast<int32_t>(validators.size()))
        AssertionFailed(ClassName() + ".RunValidator: validator index " + std::to_string(index) + " out of bounds");
    const TFloatEnvironment environment = ReadFloatEnvironment();
    bool verdict = false;
    // Declared outside the try so that the normal path and both handlers can fill it for the
    // shared ending.
    std::vector<std::string> changes;
    try {
        verdict = validators[static_cast<size_t>(index)](function->Address, callback);
        changes = TakeBackFloatEnvironment(environment);
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (const AbortException&) {
        // An abort is a deliberate stop, so it is not reported as uncaught; the verdict simply
        // stays false.
        changes = TakeBackFloatEnvironment(environment);
    } catch (...) {
        changes = TakeBackFloatEnvironment(environment);
        // When this report is the run's 256th message, its abort ends the whole request.
        ReportUncaught(callback, "validator", index);
    }
    ReportChanges(callback, changes);
    // A routine that passed its checks but changed a control register still fails.
    return verdict && changes.empty();
}

namespace {

// Guards the contents of the vector, not the creation or removal of the vector itself.
std::mutex RegistryLock;
std::unique_ptr<std::vector<std::unique_ptr<TZentakChallenge>>> Registry;

}  // namespace

// Constructs the challenge before taking the lock, so its constructor does not run under it. Each
// call adds a new object, even for a class already registered.
TZentakChallenge* RegisterChallenge(TZentakChallengeClass challengeClass)
{
    std::unique_ptr<TZentakChallenge> challenge = challengeClass();
    // Registration happens during single-threaded start-up, so the existence check needs no lock.
    if (!Registry)
        Registry = std::make_unique<std::vector<std::unique_ptr<TZentakChallenge>>>();
    std::lock_guard<std::mutex> guard(RegistryLock);
    TZentakChallenge* result = challenge.get();
    Registry->push_back(std::move(challenge));
    return result;
}

// Returns a snapshot in registration order, empty when nothing is registered.
TZentakChallengeArray GetChallenges()
{
    TZentakChallengeArray result;
    if (!Registry)
        return result;
    std::lock_guard<std::mutex> guard(RegistryLock);
    result.reserve(Registry->size());
    for (const auto& challenge : *Registry)
        result.push_back(challenge.get());
    return result;
}

void ReleaseChallenges()
{
    {
        // The challenges are destroyed while the lock is held, so their destructors must not call
        // RegisterChallenge or GetChallenges: the mutex is not recursive.
        std::lock_guard<std::mutex> guard(RegistryLock);
        if (Registry)
            for (auto& challenge : *Registry)
                challenge.reset();
    }
    Registry.reset();
}

void InitializeFramework()
{
    InstallFaultHandlers();
    SetExtendedEnvironment();
    // A failure here throws before the format settings and counter frequency are read, leaving
    // both as they were.
    if (!CheckExtendedEnvironment())
        throw EInvalidOp("The extended-precision floating-point environment could not be set");
    ReadFormatSettings();
    PerformanceFrequency = QueryPerformanceFrequencyValue();
    BreakOnFailure = false;
}

void FinalizeFramework()
{
    // Indexes of added names stop resolving from here on: AuthorName(11) gives an empty string
    // again.
    AddedAuthors.clear();
    AddedCategories.clear();
    SetDebugQuestion(nullptr);
    BreakOnFailure = false;
    PerformanceFrequency = 0;
    SetFormatSettings(TFormatSettings());
}
