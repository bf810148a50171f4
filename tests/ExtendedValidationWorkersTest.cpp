// Extended validation through workers, with a challenge whose judging is plain arithmetic: the
// findings of every range come back once each and in text order, after those of the null and the
// empty text; a text on which the routine ends its worker becomes a fault finding of that very
// text, the null text included, and after too many such texts the rest is left unjudged rather
// than searched text by text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/WorkerRunSource.h"
#include "platform/ExtendedUnit.h"
#include "support/TestChallenge.h"
#include "support/WorkerSupport.h"

namespace {

// The routine is called with the text's number; it ends the process on the numbers in the set.
using TNumberRoutine = void (*)(uint64_t);

// The null and the empty text reach the routine as these numbers.
constexpr uint64_t kOutsideBase = uint64_t{1} << 40;

const std::set<uint64_t> kFew = {777, 1500, kOutsideBase};
void EndsOnFew(uint64_t k)
{
    if (kFew.count(k))
        std::abort();
}
void HangsOnOne(uint64_t k)
{
    while (k == 4321) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
void EndsOnEveryHundredthAndFirst(uint64_t k)
{
    if (k % 100 == 1)
        std::abort();
}

// Set in a worker once it ran ChangesControlWord: the next routine's texts go to the same workers.
bool RanChangesControlWord = false;
void ChangesControlWord(uint64_t)
{
    RanChangesControlWord = true;
    TFloatEnvironment environment = ReadFloatEnvironment();
    environment.ControlWord = static_cast<uint16_t>((environment.ControlWord & ~0x0300) | 0x0200);
    RestoreFloatEnvironment(environment);
}
// Ends its worker unless the worker ran the routine above, and unless the x87 control word is
// the program's own again.
void NeedsAKeptWorkerSetAfresh(uint64_t)
{
    if (!RanChangesControlWord || !CheckExtendedEnvironment())
        std::abort();
}

// The distance in units a finding of text k carries: none for every other one, and negative
// and positive values of all 64 bits among the rest, so that the frame is seen to carry both.
std::optional<int64_t> UlpsOf(uint64_t k)
{
    if (k % 20 == 0)
        return std::nullopt;
    return static_cast<int64_t>(k * 0x9E3779B97F4A7C15u);
}

// Text k is "t<k>"; every tenth text is a finding; the routine sees each text after its
// announcement. Both texts outside the sequence are findings.
class TNumberChallenge : public TTestChallenge {
public:
    TNumberChallenge() : TTestChallenge("Numbers", {}, {}, "TNumberChallenge") {}
    bool RunExtendedValidation(TZentakChallengeFunction* function, uint64_t seed, uint64_t first, uint64_t count,
                               bool announce, const TFindingHandler& found) override
    {
        (void)seed;
        for (uint64_t k = first; k < first + count; ++k) {
            const std::string text = "t" + std::to_string(k);
            if (announce)
                found(k, {"", text, "", 0, "anything"});
            reinterpret_cast<TNumberRoutine>(function->Address)(k);
            if (k % 10 == 0)
                found(k, {"wrong error position", text, "1", 2, "Code 3", false, UlpsOf(k)});
        }
        return true;
    }
    void RunExtendedValidationOutside(TZentakChallengeFunction* function, uint64_t first, uint64_t count, bool announce,
                                      const TFindingHandler& found) override
    {
        for (uint64_t k = first; k < first + count; ++k) {
            if (announce)
                found(k, {"", "", "", 0, "anything"});
            reinterpret_cast<TNumberRoutine>(function->Address)(kOutsideBase + k);
            found(k, {"wrong error position", "", "1", 2, "Code 1"});
        }
    }
};

void RegisterTestChallenge()
{
    TZentakChallenge* challenge = RegisterChallenge(&CreateChallenge<TNumberChallenge>);
    challenge->RegisterFunction(
        MakeChallengeFunction("EndsOnFew", "", reinterpret_cast<TCodePointer>(&EndsOnFew), 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("EndsOften", "", reinterpret_cast<TCodePointer>(&EndsOnEveryHundredthAndFirst), 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("HangsOnOne", "", reinterpret_cast<TCodePointer>(&HangsOnOne), 0, 2));
    challenge->RegisterFunction(
        MakeChallengeFunction("ChangesControlWord", "", reinterpret_cast<TCodePointer>(&ChangesControlWord), 0, 2));
    challenge->RegisterFunction(MakeChallengeFunction(
        "NeedsAKeptWorkerSetAfresh", "", reinterpret_cast<TCodePointer>(&NeedsAKeptWorkerSetAfresh), 0, 2));
}

const bool kWorkerSetup = AddWorkerSetup(&RegisterTestChallenge);

class ExtendedValidationWorkersTest : public testing::Test {
protected:
    void SetUp() override { RegisterTestChallenge(); }
    void TearDown() override
    {
        ReleaseChallenges();
        EXPECT_EQ(CountChildProcesses(), 0);
    }
    // The findings of the generated texts; outside, those of the null and the empty text that
    // come before them.
    static std::vector<TNumberedFinding> Run(int32_t function, uint64_t count, uint64_t& unjudged,
                                             std::vector<TResultsFinding>& outside, int32_t timeLimitSeconds = 300)
    {
        TEngineSettings settings;
        settings.Jobs = 3;
        settings.TimeLimitSeconds = timeLimitSeconds;
        TWorkerRunSource source(settings);
        TZentakChallenge* challenge = GetChallenges()[0];
        TZentakChallengeCallback callback;
        std::vector<TNumberedFinding> findings;
        EXPECT_TRUE(source.RunExtendedValidation(challenge, challenge->GetFunctions(function), 1, count, findings,
                                                 unjudged, callback));
        size_t generated = 0;
        while (generated < findings.size() && findings[generated].Finding.Text.empty()) {
            EXPECT_EQ(findings[generated].Index, 0u);
            outside.push_back(findings[generated++].Finding);
        }
        findings.erase(findings.begin(), findings.begin() + static_cast<std::ptrdiff_t>(generated));
        return findings;
    }
};

// Every tenth text has its finding, but the ones the routine never finished; the fault texts are
// exactly the given ones, each with its own text and how its worker ended.
void ExpectFindingsAndFaults(const std::vector<TNumberedFinding>& findings, const std::vector<uint64_t>& expectedFaults,
                             const std::string& ended, uint64_t expectedOrdinary)
{
    std::vector<uint64_t> faults;
    uint64_t ordinary = 0;
    for (size_t i = 0; i < findings.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(findings[i - 1].Index, findings[i].Index);
        }
        const TResultsFinding& f = findings[i].Finding;
        if (f.Kind == "fault") {
            faults.push_back(findings[i].Index);
            EXPECT_EQ(f.Text, "t" + std::to_string(findings[i].Index));
            EXPECT_EQ(f.Value, "ended its worker: " + ended);
            EXPECT_EQ(f.Expected, "anything");
        } else {
            EXPECT_EQ(f.Kind, "wrong error position");
            EXPECT_EQ(findings[i].Index % 10, 0u);
            EXPECT_EQ(f.Ulps, UlpsOf(findings[i].Index));
            ++ordinary;
        }
    }
    EXPECT_EQ(faults, expectedFaults);
    EXPECT_EQ(ordinary, expectedOrdinary);
}

// The null text first, then the empty one.
void ExpectOutside(const std::vector<TResultsFinding>& outside, const std::string& nullValue)
{
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_TRUE(outside[0].NullText);
    EXPECT_EQ(outside[0].Value, nullValue);
    EXPECT_FALSE(outside[1].NullText);
    EXPECT_EQ(outside[1].Kind, "wrong error position");
    EXPECT_EQ(outside[1].Value, "1");
}

TEST_F(ExtendedValidationWorkersTest, ATextThatEndsItsWorkerIsAFaultOfThatText)
{
    uint64_t unjudged = 0;
    std::vector<TResultsFinding> outside;
    const std::vector<TNumberedFinding> findings = Run(0, 20000, unjudged, outside);
    EXPECT_EQ(unjudged, 0u);
    // 1500 is one of every tenth, but the routine ended its worker before it was judged.
    ExpectFindingsAndFaults(findings, {777, 1500}, "abort (signal 6, Aborted)", 1999);
    // The null text ended its worker; the empty one was still judged.
    ExpectOutside(outside, "ended its worker: abort (signal 6, Aborted)");
    EXPECT_EQ(outside[0].Kind, "fault");
    EXPECT_EQ(outside[0].Expected, "anything");
}

// The range runs out of time, then again with each text announced, then the text alone: a hang
// costs two time limits, not one per halving of its range.
TEST_F(ExtendedValidationWorkersTest, ATextOnWhichTheRoutineHangsIsAFaultOfThatText)
{
    uint64_t unjudged = 0;
    std::vector<TResultsFinding> outside;
    const std::vector<TNumberedFinding> findings = Run(2, 20000, unjudged, outside, 1);
    EXPECT_EQ(unjudged, 0u);
    ExpectFindingsAndFaults(findings, {4321}, "time limit of 1 s exceeded", 2000);
    ExpectOutside(outside, "1");
}

TEST_F(ExtendedValidationWorkersTest, AfterTooManyFaultsTheRestIsLeftUnjudged)
{
    uint64_t unjudged = 0;
    std::vector<TResultsFinding> outside;
    const std::vector<TNumberedFinding> findings = Run(1, 20000, unjudged, outside);
    ExpectOutside(outside, "1");
    size_t faults = 0;
    for (const TNumberedFinding& finding : findings)
        if (finding.Finding.Kind == "fault") {
            EXPECT_EQ(finding.Index % 100, 1u);
            ++faults;
        }
    EXPECT_EQ(faults, static_cast<size_t>(TRunSource::kMaxFaultTexts));
    EXPECT_GT(unjudged, 0u);
    EXPECT_LT(unjudged, 20000u);
}

// The workers stay from one routine to the next, and each routine finds the floating-point
// environment as the program set it, whatever the routine before left.
TEST_F(ExtendedValidationWorkersTest, TheNextRoutineRunsInTheSameWorkersSetAfresh)
{
    TEngineSettings settings;
    settings.Jobs = 3;
    TWorkerRunSource source(settings);
    TZentakChallenge* challenge = GetChallenges()[0];
    TZentakChallengeCallback callback;
    for (const int32_t function : {3, 4}) {
        std::vector<TNumberedFinding> findings;
        uint64_t unjudged = 0;
        ASSERT_TRUE(source.RunExtendedValidation(challenge, challenge->GetFunctions(function), 1, 20000, findings,
                                                 unjudged, callback));
        EXPECT_EQ(unjudged, 0u);
        for (const TNumberedFinding& finding : findings)
            ASSERT_NE(finding.Finding.Kind, "fault") << challenge->GetFunctions(function)->Name << " " << finding.Index;
        EXPECT_EQ(CountChildProcesses(), 3);
    }
}

}  // namespace
