// Extended validation of ValLong routines that the contest's tables pass but that read outside
// their text, answer wrongly where only the empty or the null text leads, or return a wrong value
// on texts that shrink to the empty one: judged here and in workers, twice each, they get the
// same findings every time, the new kinds among them, and every counted kind shows a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ValIntegerTestCandidates.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "engine/WorkerRunSource.h"
#include "reports/ExtendedFindings.h"
#include "support/ModulesFixture.h"
#include "support/WorkerSupport.h"

namespace {

constexpr uint64_t kSeed = 11;
constexpr uint64_t kTexts = 30000;

template <TValLongQuirks (*Quirks)()>
int32_t Quirky(const char* S, int32_t& Code)
{
    return ParseValLong(S, Code, Quirks());
}

TValLongQuirks PeeksPastTerminator()
{
    TValLongQuirks quirks;
    quirks.PeekPastTerminatorWithoutDigits = true;
    return quirks;
}
TValLongQuirks ReadsByteBefore()
{
    TValLongQuirks quirks;
    quirks.ReadByteBeforeText = true;
    return quirks;
}
TValLongQuirks OneWithoutDigits()
{
    TValLongQuirks quirks;
    quirks.OneWithoutDigits = true;
    return quirks;
}
TValLongQuirks NullIsNumber()
{
    TValLongQuirks quirks;
    quirks.NullIsNumber = true;
    return quirks;
}
TValLongQuirks ZeroLengthIsNumber()
{
    TValLongQuirks quirks;
    quirks.ZeroLengthIsNumber = true;
    return quirks;
}

struct TCase {
    const char* Name;
    int32_t (*Routine)(const char*, int32_t&);
    // The kind the plant must give, and the line of its smallest finding.
    const char* Kind;
    const char* Line;
};

const TCase kCases[] = {
    {"PeeksPastTerminator", &Quirky<&PeeksPastTerminator>, "reads outside the text",
     "Val('') read outside the text (after its terminator); expected Value 0 Code 1"},
    {"ReadsByteBefore", &Quirky<&ReadsByteBefore>, "reads outside the text",
     "Val('0') read outside the text (before its first byte); expected Value 0 Code 0"},
    {"OneWithoutDigits", &Quirky<&OneWithoutDigits>, "value beyond the allowance",
     "Val('') returned Value 1 Code 1; expected Value 0 Code 1"},
    {"NullIsNumber", &Quirky<&NullIsNumber>, "wrong error position",
     "Val(nil) returned Value 0 Code 0; expected Value 0 Code 1"},
    {"ZeroLengthIsNumber", &Quirky<&ZeroLengthIsNumber>, "wrong error position",
     "Val('') returned Value 0 Code 0; expected Value 0 Code 1"},
    {"Conforming", &ConformingValLong, nullptr, nullptr},
};

void RegisterCases()
{
    InitializeModules();
    for (const TCase& c : kCases)
        ValLongChallenge()->RegisterFunction(
            MakeChallengeFunction(c.Name, "", reinterpret_cast<TCodePointer>(c.Routine), 0, 2));
}
const bool kWorkerSetup = AddWorkerSetup(&RegisterCases);

class ExtendedValidationSafetyTest : public TModulesTest {
protected:
    void SetUp() override
    {
        TModulesTest::SetUp();
        for (const TCase& c : kCases)
            ValLongChallenge()->RegisterFunction(
                MakeChallengeFunction(c.Name, "", reinterpret_cast<TCodePointer>(c.Routine), 0, 2));
    }
    void TearDown() override
    {
        TModulesTest::TearDown();
        EXPECT_EQ(CountChildProcesses(), 0);
    }
};

TZentakChallengeFunction* Function(const char* name)
{
    TZentakChallenge* challenge = ValLongChallenge();
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        if (challenge->GetFunctions(i)->Name == name)
            return challenge->GetFunctions(i);
    return nullptr;
}

TResultsExtendedValidation Summary(TRunSource& source, const char* name)
{
    std::vector<TNumberedFinding> numbered;
    uint64_t unjudged = 0;
    TZentakChallengeCallback callback;
    EXPECT_TRUE(
        source.RunExtendedValidation(ValLongChallenge(), Function(name), kSeed, kTexts, numbered, unjudged, callback));
    EXPECT_EQ(unjudged, 0u);
    std::vector<TResultsFinding> findings;
    for (TNumberedFinding& finding : numbered)
        findings.push_back(std::move(finding.Finding));
    return SummarizeFindings(findings, kTexts, kSeed);
}

std::vector<std::string> Lines(const TResultsExtendedValidation& summary)
{
    std::vector<std::string> lines;
    for (const auto& [kind, count] : summary.Counts)
        lines.push_back(kind + " " + std::to_string(count));
    for (const TResultsFinding& finding : summary.Findings)
        lines.push_back(FormatFindingLine(finding));
    return lines;
}

TEST_F(ExtendedValidationSafetyTest, EveryRunGivesTheSameFindingsAndEveryCountedKindShowsAText)
{
    TRunSource here;
    TEngineSettings settings;
    settings.Jobs = 3;
    TWorkerRunSource workers(settings);
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const TResultsExtendedValidation first = Summary(here, c.Name);
        const std::vector<std::string> lines = Lines(first);
        EXPECT_EQ(Lines(Summary(here, c.Name)), lines);
        EXPECT_EQ(Lines(Summary(workers, c.Name)), lines);
        EXPECT_EQ(Lines(Summary(workers, c.Name)), lines);
        if (c.Kind == nullptr) {
            EXPECT_TRUE(first.Counts.empty()) << testing::PrintToString(lines);
            continue;
        }
        std::map<std::string, uint64_t> counts(first.Counts.begin(), first.Counts.end());
        EXPECT_GT(counts[c.Kind], 0u) << testing::PrintToString(lines);
        for (const auto& [kind, count] : first.Counts) {
            size_t shown = 0;
            for (const TResultsFinding& finding : first.Findings)
                shown += finding.Kind == kind;
            EXPECT_GT(shown, 0u) << kind << ": " << count << " texts, none shown";
        }
        // The planted finding stands under its kind, as the smallest of its group.
        std::vector<std::string> ofKind;
        for (const TResultsFinding& finding : first.Findings)
            if (finding.Kind == c.Kind)
                ofKind.push_back(FormatFindingLine(finding));
        EXPECT_NE(std::find(ofKind.begin(), ofKind.end(), c.Line), ofKind.end()) << testing::PrintToString(ofKind);
    }
}

// Two causes of one kind: every text without a digit comes out as 1, and a hexadecimal number of
// three digits one too large. The second has far larger texts than the first, so among the
// smallest texts of the kind it would never show; grouped, it stands in a group of its own.
TValLongQuirks TwoCausesOfOneKind()
{
    TValLongQuirks quirks;
    quirks.OneWithoutDigits = true;
    quirks.HexThreeDigitsOneTooLarge = true;
    return quirks;
}

class ExtendedValidationGroupsTest : public TModulesTest {};

TEST_F(ExtendedValidationGroupsTest, AHoleInAnotherGroupThanTheOtherFindingsIsShown)
{
    ValLongChallenge()->RegisterFunction(
        MakeChallengeFunction("TwoCauses", "", reinterpret_cast<TCodePointer>(&Quirky<&TwoCausesOfOneKind>), 0, 2));
    TRunSource here;
    std::vector<TNumberedFinding> numbered;
    uint64_t unjudged = 0;
    TZentakChallengeCallback callback;
    ASSERT_TRUE(here.RunExtendedValidation(ValLongChallenge(), Function("TwoCauses"), kSeed, kTexts, numbered, unjudged,
                                           callback));
    std::vector<TResultsFinding> findings;
    for (TNumberedFinding& finding : numbered)
        findings.push_back(std::move(finding.Finding));
    const TResultsExtendedValidation summary = SummarizeFindings(findings, kTexts, kSeed);
    const std::vector<std::string> lines = FormatFindingsOfKind(summary, "value beyond the allowance");
    // The heading, then a group line and a finding line per group.
    ASSERT_GE(lines.size(), 5u) << testing::PrintToString(lines);
    bool noDigit = false;
    bool hexHole = false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        if (lines[i + 1].rfind("Val(", 0) != 0)
            continue;
        const bool hexadecimal = lines[i].find("hexadecimal") != std::string::npos;
        hexHole = hexHole || (hexadecimal && lines[i + 1].find("returned Value") != std::string::npos);
        noDigit = noDigit || lines[i + 1] == "Val('') returned Value 1 Code 1; expected Value 0 Code 1";
    }
    EXPECT_TRUE(noDigit) << testing::PrintToString(lines);
    EXPECT_TRUE(hexHole) << testing::PrintToString(lines);
}

}  // namespace
