#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ValIntegerTestCandidates.h"
#include "candidates/ValRTLUnit.h"
#include "challenges/ValBenchmarkKit.h"
#include "challenges/ValContract.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "platform/Exceptions.h"
#include "platform/PerformanceCounter.h"
#include "support/ModulesFixture.h"

// Every allocation through operator new is counted, so a benchmark run can be shown to give
// back all of its texts.
namespace {
// A net count, up with each block and down with its release. Other code holds blocks too, so only
// the difference between two readings means anything.
long LiveAllocations = 0;
}

// operator new[] and delete[] forward to these, so the malloc / free pairing is sound.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    // malloc(0) may return null, which the check below would take for a lack of memory, while
    // operator new has to return a real pointer even for size 0.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++LiveAllocations;
    return p;
}

void operator delete(void* p) noexcept
{
    // Deleting null is allowed and frees nothing, so it must not lower the count.
    if (p)
        --LiveAllocations;
    std::free(p);
}

// The compiler may pick this sized form; forwarding it keeps the count in one place, lowered once
// for each block.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

// Texts are built once per table: a million entries each.
const std::vector<std::string>& Texts(const TBenchmarkTextTable& table)
{
    // Keyed by the table's address, so callers have to pass the table object itself, not a copy.
    // Map nodes don't move, so a reference returned earlier stays valid when another table's texts
    // are added.
    static std::map<const TBenchmarkTextTable*, std::vector<std::string>> cache;
    auto found = cache.find(&table);
    if (found == cache.end())
        found = cache.emplace(&table, MakeBenchmarkTexts(table)).first;
    return found->second;
}

const std::string& Entry(const TBenchmarkTextTable& table, int32_t i)
{
    // Turns a table index, which may be negative, into a vector position: with Low = -99999, index
    // 0 is position 99999. An index below Low wraps to a huge position, and at() throws for it as
    // for one past the end.
    return Texts(table).at(static_cast<std::size_t>(i - table.Low));
}

}  // namespace

namespace {

// One such candidate exists for each of the three signatures. It reads no text and reports
// success, so a benchmark run with it measures little more than its own loop.
int32_t ReturnsAtOnceLong(const char*, int32_t& Code)
{
    Code = 0;
    return 0;
}

int64_t ReturnsAtOnceInt64(const char*, int32_t& Code)
{
    Code = 0;
    return 0;
}

long double ReturnsAtOnceExt(const char*, int32_t& Code)
{
    Code = 0;
    return 0;
}

// Counts down in FaultsLater, which faults on the call that brings it to 0: a start of 3 faults on
// the third call. A start of 0 goes to -1 at once and does not fault.
long CallsUntilFault = 0;
// Volatile, so the compiler can't work with the address as a known constant; the load in
// FaultsLater is volatile as well and can't be dropped. The address lies in the lowest page, which
// normally isn't mapped.
volatile uintptr_t UnmappedAddress = 16;

int32_t FaultsLater(const char* S, int32_t& Code)
{
    Code = 0;
    if (--CallsUntilFault == 0)
        return *reinterpret_cast<const volatile int32_t*>(UnmappedAddress) + (S != nullptr);
    return 0;
}

// The quote in the message is there for the report, which has to double it: 'it''s'.
long double RaisesAtOnce(const char*, int32_t&)
{
    throw EConvertError("it's");
}

// The cast drops the signature, so nothing checks it afterwards: the record may only be run by the
// challenge whose function type f has.
template <class TFunction>
TZentakChallengeFunction Record(TFunction f)
{
    return MakeChallengeFunction("Candidate", "", reinterpret_cast<TCodePointer>(f), 0, 2);
}

// A counter of frequency 10 000 000 whose repetitions last the scripted numbers of ticks.
const int64_t kRepetitionTicks[5] = {30000000, 25000000, 40000000, 25000001, 90000000};
int CounterReads = 0;

int64_t ScriptedFrequency()
{
    return 10000000;
}

// Reads come in pairs, an even one for the start and an odd one for the end of a repetition. Read
// 2 gives 1000000 + 30000000 + 777 = 31000777 and read 3 gives 56000777, so the second repetition
// lasts 25000000 ticks. The script covers ten reads, so CounterReads has to go back to 0 before
// each run.
int64_t ScriptedCounter()
{
    const int read = CounterReads++;
    int64_t now = 1000000;
    // The 777 ticks fall between repetitions. Timing from one start to the next would include them
    // and miss the expected score.
    for (int k = 0; k < read / 2; ++k)
        now += kRepetitionTicks[k] + 777;
    return read % 2 == 0 ? now : now + kRepetitionTicks[read / 2];
}

// The challenges of a started program. Benchmarks time on the real counter unless a test
// switches to the scripted one.
class ValChallengesTest : public TModulesTest {
protected:
    void UseScriptedCounter()
    {
        CounterReads = 0;
        SetPerformanceCounterSource(&ScriptedFrequency, &ScriptedCounter);
        // The frequency is kept in a variable, so it has to be read again once the source is
        // switched; otherwise scripted ticks would be divided by the former frequency.
        PerformanceFrequency = QueryPerformanceFrequencyValue();
    }
    void TearDown() override
    {
        // The source is global, so a scripted counter left in place would reach the tests that
        // follow.
        SetPerformanceCounterSource(nullptr, nullptr);
        TModulesTest::TearDown();
    }
};

}  // namespace

TEST_F(ValChallengesTest, BenchmarkTextEntriesByIndex)
{
    // The decimal tables hold multiples of the index: 3 * -99999 = -299997 for ValLong, 3333333 *
    // i for ValInt64. In the hex tables the prefix goes round $, 0x, 0X, x, X by the index without
    // its sign, modulo 5: 5 gives $ again, and -99998 gives 3, thus x. Negative values are written
    // in two's complement of the type's width, so -3 is FFFFFFFD in 32 bits.
    const struct {
        const TBenchmarkTextTable& table;
        int32_t i;
        const char* text;
    } cases[] = {
        {ValLongBenchmarkTexts[0], -99999, "-299997"},
        {ValLongBenchmarkTexts[0], 0, "0"},
        {ValLongBenchmarkTexts[0], 999999, "2999997"},
        {ValLongBenchmarkTexts[1], 0, "$0"},
        {ValLongBenchmarkTexts[1], 1, "0x3"},
        {ValLongBenchmarkTexts[1], 2, "0X6"},
        {ValLongBenchmarkTexts[1], 3, "x9"},
        {ValLongBenchmarkTexts[1], 4, "XC"},
        {ValLongBenchmarkTexts[1], 5, "$F"},
        {ValLongBenchmarkTexts[1], -1, "0xFFFFFFFD"},
        {ValLongBenchmarkTexts[1], -99998, "xFFFB6C26"},
        {ValLongBenchmarkTexts[1], -99999, "XFFFB6C23"},
        {ValInt64BenchmarkTexts[0], -99999, "-333329966667"},
        {ValInt64BenchmarkTexts[0], 999999, "3333329666667"},
        {ValInt64BenchmarkTexts[1], 0, "$0"},
        {ValInt64BenchmarkTexts[1], 1, "0x32DCD5"},
        {ValInt64BenchmarkTexts[1], -1, "0xFFFFFFFFFFCD232B"},
        {ValInt64BenchmarkTexts[1], 999999, "X30819EE426B"},
        {ValExtBenchmarkTexts[0], -9999, "-329967"},
        {ValExtBenchmarkTexts[0], 999999, "32999967"},
        {ValExtBenchmarkTexts[1], -9999, "-33329996667"},
        {ValExtBenchmarkTexts[1], 999999, "3333329666667"},
        {ValExtBenchmarkTexts[2], 0, "1.00100025"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Entry(c.table, c.i), c.text) << "entry " << c.i;
}

TEST_F(ValChallengesTest, SizesOfTheBenchmarkTextArrays)
{
    // The sizes follow from the index ranges: -99999 to 999999 is 99999 + 1 + 999999 = 1099999
    // entries, -9999 to 999999 is 1009999, and 0 to 999999 is 1000000.
    const struct {
        const TBenchmarkTextTable& table;
        std::size_t entries;
    } cases[] = {
        {ValLongBenchmarkTexts[0], 1099999},  {ValLongBenchmarkTexts[1], 1099999}, {ValInt64BenchmarkTexts[0], 1099999},
        {ValInt64BenchmarkTexts[1], 1099999}, {ValExtBenchmarkTexts[0], 1009999},  {ValExtBenchmarkTexts[1], 1009999},
        {ValExtBenchmarkTexts[2], 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts(c.table).size(), c.entries);
}

TEST_F(ValChallengesTest, GrowingBenchmarkTextsSwitchToExponentFormAtTenToTheFifteenth)
{
    const std::vector<std::string>& texts = Texts(ValExtBenchmarkTexts[2]);
    std::size_t first = 0;
    while (first < texts.size() && texts[first].find('E') == std::string::npos)
        ++first;
    // Both checks have to stop the test: texts[first] and texts[first - 1] are read below and
    // would lie outside the vector.
    ASSERT_LT(first, texts.size());
    ASSERT_GT(first, 0u);
    // The last plain text is a whole number of fifteen digits; the first exponent text is 10^15.
    const std::string& plain = texts[first - 1];
    EXPECT_EQ(plain.size(), 15u) << plain;
    EXPECT_EQ(plain.find_first_not_of("0123456789"), std::string::npos) << plain;
    EXPECT_EQ(texts[first].substr(0, 2), "1.") << texts[first];
    EXPECT_EQ(texts[first].substr(texts[first].size() - 3), "E15") << texts[first];
    // 1.0005^n reaches 10^15 at n = ceil(15 / log10(1.0005)) = 69095, entry n - 2.
    EXPECT_EQ(first, 69093u);
    // Once in exponent form, always: the values only grow. The last is about 10^217.
    for (std::size_t i = first; i < texts.size(); ++i)
        ASSERT_NE(texts[i].find('E'), std::string::npos) << i;
    // Entry 999999 is 1.0005^1000001, and 1000001 * log10(1.0005) is about 217.09, hence the
    // exponent 217.
    EXPECT_EQ(texts.back().substr(texts.back().size() - 4), "E217") << texts.back();
}

TEST_F(ValChallengesTest, AccessorsGiveOneRegisteredObjectEach)
{
    TZentakChallengeValLong* valLong = ValLongChallenge();
    TZentakChallengeValInt64* valInt64 = ValInt64Challenge();
    TZentakChallengeValExt* valExt = ValExtChallenge();
    EXPECT_EQ(ValLongChallenge(), valLong);
    EXPECT_EQ(ValInt64Challenge(), valInt64);
    EXPECT_EQ(ValExtChallenge(), valExt);
    const TZentakChallengeArray expected = {valLong, valInt64, valExt};
    // Compared after each accessor has been called twice, so a repeated call that registered its
    // challenge again would show as an extra entry. The order counts as well.
    EXPECT_EQ(GetChallenges(), expected);
}

TEST_F(ValChallengesTest, NamesVersionsAndListLengths)
{
    const struct {
        TZentakChallenge* challenge;
        const char* name;
        const char* className;
        std::size_t benchmarks;
        std::size_t validators;
    } cases[] = {
        {ValLongChallenge(), "ValLong", "TZentakChallengeValLong", 2, 10},
        {ValInt64Challenge(), "ValInt64", "TZentakChallengeValInt64", 2, 9},
        {ValExtChallenge(), "ValExt", "TZentakChallengeValExt", 3, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.challenge->GetName(), c.name);
        EXPECT_EQ(c.challenge->ClassName(), c.className);
        EXPECT_EQ(c.challenge->GetVersion(), "0.7.2");
        // A copy, not a reference: the next call is compared with the list as it was, where a
        // reference could end up comparing the list with itself.
        const TBenchmarkFunctionArray first = c.challenge->GetBenchmarks();
        EXPECT_EQ(c.challenge->GetBenchmarks(), first);  // filled once, not appended again
        EXPECT_EQ(first.size(), c.benchmarks);
        const TValidatorFunctionArray validators = c.challenge->GetValidators();
        EXPECT_EQ(c.challenge->GetValidators(), validators);
        EXPECT_EQ(validators.size(), c.validators);
    }
}

// Shows that a chunk really tested something: a validator that skipped all its work would also
// pass without a message.
int64_t CandidateCalls = 0;

int32_t CountedValLong(const char* S, int32_t& Code)
{
    ++CandidateCalls;
    return ConformingValLong(S, Code);
}

int64_t CountedValInt64(const char* S, int32_t& Code)
{
    ++CandidateCalls;
    return ReferenceValInt64(S, Code);
}

// The engine asks for a validator's chunking by its number; the answer has to be the chunking
// of the validator listed at that number, and a validator may only be chunked if it runs just
// its chunk (else every chunk would run, and report, the whole of it).
TEST_F(ValChallengesTest, ChunkingBelongsToTheValidatorOfItsEntry)
{
    // ValExt has no candidate here because its validators are expected to be unchunked; a chunked
    // one stops at the null check below.
    const struct {
        TValChallenge* Challenge;
        TCodePointer Conforming;
    } challenges[] = {
        {ValLongChallenge(), reinterpret_cast<TCodePointer>(&CountedValLong)},
        {ValInt64Challenge(), reinterpret_cast<TCodePointer>(&CountedValInt64)},
        {ValExtChallenge(), nullptr},
    };
    for (const auto& c : challenges) {
        const std::span<const TValidatorEntry> entries = c.Challenge->ValidatorEntries();
        const TValidatorFunctionArray& validators = c.Challenge->GetValidators();
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(entries.size(), validators.size()) << c.Challenge->GetName();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TValidatorEntry& entry = entries[i];
            SCOPED_TRACE(c.Challenge->GetName() + " " + entry.Name);
            EXPECT_EQ(validators[i], entry.Routine);
            EXPECT_EQ(c.Challenge->ValidatorChunkCount(static_cast<int32_t>(i)), entry.ChunkCount);
            // Names have to be unique within a challenge, since a lookup by name, as for the
            // sweeps below, takes the first match.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_STRNE(entries[j].Name, entry.Name);
            if (entry.ChunkCount == 1)
                continue;
            ASSERT_NE(c.Conforming, nullptr);
            // The last chunk alone: a routine that ignores the chunk would never mark it done. Cut
            // finer than the entry asks, to keep the test short.
            constexpr int32_t kTestChunks = 1024;
            TZentakChallengeCallback callback;
            std::vector<std::string> messages;
            callback.MessageHandler = [&messages](const std::string& text) { messages.push_back(text); };
            // Chunk 1023 of 1024, counted from 0, with the completed mark cleared so that only the
            // routine can set it.
            callback.Chunk = {kTestChunks - 1, kTestChunks, false};
            CandidateCalls = 0;
            EXPECT_TRUE(entry.Routine(c.Conforming, callback));
            EXPECT_TRUE(callback.Chunk.Completed);
            // The message after << is evaluated only when the check fails, and then there is a
            // first message to show.
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_GT(CandidateCalls, 0);
        }
        // The number just past the last entry has no validator and counts as a single chunk.
        EXPECT_EQ(c.Challenge->ValidatorChunkCount(static_cast<int32_t>(entries.size())), 1);
    }

    // The long sweeps, looked up by name, stay cut for running side by side.
    const struct {
        TValChallenge* Challenge;
        const char* Name;
    } sweeps[] = {
        {ValLongChallenge(), "EveryValueAsDecimal"},
        {ValLongChallenge(), "EveryPatternAsDollarHex"},
        {ValInt64Challenge(), "HexStepsAcrossTheRange"},
    };
    for (const auto& s : sweeps) {
        const std::span<const TValidatorEntry> entries = s.Challenge->ValidatorEntries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&s](const TValidatorEntry& e) { return std::string(e.Name) == s.Name; });
        // Stops the test here, since found is dereferenced next.
        ASSERT_NE(found, entries.end()) << s.Name;
        EXPECT_GT(found->ChunkCount, 1) << s.Name;
    }
}

TEST_F(ValChallengesTest, ScoreIsTheFastestRepetitionInMilliseconds)
{
    UseScriptedCounter();
    // The fastest scripted repetition is 25000000 ticks at 10000000 per second, so 2500 ms; the
    // fourth is just one tick slower, and an average or the last one would give another score. The
    // third ValExt benchmark is expected to score half of that, 1250, for the same ticks.
    const struct {
        TZentakChallenge* challenge;
        int32_t index;
        TZentakChallengeFunction function;
        double score;
    } cases[] = {
        {ValLongChallenge(), 0, Record(&ReturnsAtOnceLong), 2500.0},
        {ValInt64Challenge(), 1, Record(&ReturnsAtOnceInt64), 2500.0},
        {ValExtChallenge(), 0, Record(&ReturnsAtOnceExt), 2500.0},
        {ValExtChallenge(), 2, Record(&ReturnsAtOnceExt), 1250.0},
    };
    // By value, because the table is const and RunBenchmark is given a pointer to the function
    // record.
    for (auto c : cases) {
        CounterReads = 0;
        std::vector<std::pair<int32_t, int32_t>> progress;
        std::vector<std::string> messages;
        TZentakChallengeCallback callback;
        callback.ProgressHandler = [&](int32_t position, int32_t maximum) { progress.emplace_back(position, maximum); };
        callback.MessageHandler = [&](const std::string& text) { messages.push_back(text); };
        EXPECT_EQ(c.challenge->RunBenchmark(&c.function, c.index, callback), c.score)
            << c.challenge->GetName() << " " << c.index + 1;
        // Two reads for each of five repetitions; an extra read anywhere would shift the start and
        // end pairs.
        EXPECT_EQ(CounterReads, 10);
        const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}};
        EXPECT_EQ(progress, expected);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(ValChallengesTest, RaisingCandidateScoresMinusOneAndLeavesNoText)
{
    // The two ways of failing: a C++ exception on the first call, and a memory fault on call
    // 3000000, deep inside the run, when the benchmark's texts exist and have to be given back.
    // RaisesAtOnce ignores faultAtCall.
    const struct {
        TZentakChallenge* challenge;
        int32_t index;
        TZentakChallengeFunction function;
        long faultAtCall;
        const char* message;
    } cases[] = {
        {ValExtChallenge(), 2, Record(&RaisesAtOnce), 0, "Uncaught EConvertError exception in benchmark 3: 'it''s'"},
        {ValLongChallenge(), 1, Record(&FaultsLater), 3000000, "Uncaught EAccessViolation exception in benchmark 2: "},
    };
    for (auto c : cases) {
        CallsUntilFault = c.faultAtCall;
        std::string message;
        // Room for 512 characters is taken before the count is read, and the handler stores at
        // most 500, so keeping the message never reallocates.
        message.reserve(512);
        int messages = 0;
        TZentakChallengeCallback callback;
        // Keeps the message without allocating, so the live count compares exactly.
        callback.MessageHandler = [&](const std::string& text) {
            message.assign(text, 0, std::min<std::size_t>(text.size(), 500));
            ++messages;
        };
        c.challenge->GetBenchmarks();  // the list itself stays allocated once filled
        // Read after everything that outlives the run has its memory, so a difference afterwards
        // can only come from the run itself.
        const long before = LiveAllocations;
        EXPECT_EQ(c.challenge->RunBenchmark(&c.function, c.index, callback), -1.0);
        EXPECT_EQ(LiveAllocations, before);
        EXPECT_EQ(messages, 1);
        // rfind at position 0 tests for a prefix. The access violation row gives only the start of
        // its message, as the details behind it are not fixed.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

TEST_F(ValChallengesTest, ImmediateReturnScoresTheBareLoop)
{
    TZentakChallengeFunction function = Record(&ReturnsAtOnceLong);
    TZentakChallengeCallback callback;
    // Timed on the real counter, so only wide bounds hold on every machine: above zero and below
    // 60000 ms, one minute.
    const double score = ValLongChallenge()->RunBenchmark(&function, 0, callback);
    EXPECT_GT(score, 0.0);
    EXPECT_LT(score, 60000.0);
}
