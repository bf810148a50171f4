// Extended validation of single routines: candidates each wrong in one planted way that the
// contest's tables miss are found with a small count and their texts shrunk short; a correct
// candidate gives no finding over the same texts; the seed gives the same findings again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "candidates/ValPVLUnit.h"
#include "challenges/ValExtModel.h"
#include "challenges/ValExtendedValidation.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint64_t kSeed = 7;
constexpr uint64_t kTexts = 20000;

template <class F>
TCodePointer Code(F* routine)
{
    return reinterpret_cast<TCodePointer>(routine);
}

// ValLong: a routine without a finding over the generated texts, and three plants on it.
int32_t Correct(const char* S, int32_t& Code)
{
    return ValLong_PVL_IA32_8_a(S, Code);
}
// Takes an out-of-range number for its low digits, without an error.
int32_t AcceptsOutOfRange(const char* S, int32_t& Code)
{
    const int32_t value = ValLong_PVL_IA32_8_a(S, Code);
    if (Code != 0 && std::strlen(S) == 11 && S[0] >= '3' && S[0] <= '9' && std::strspn(S, "0123456789") == 11) {
        Code = 0;
        return 12345;
    }
    return value;
}
// Reports an error one position late on a malformed text that begins with a blank.
int32_t LateAfterABlank(const char* S, int32_t& Code)
{
    const int32_t value = ValLong_PVL_IA32_8_a(S, Code);
    if (S[0] == ' ' && Code > 1)
        ++Code;
    return value;
}

// ValExt: the model's own first answer stands in for a correct routine.
long double ModelAnswer(const char* S, int32_t& Code)
{
    const TValExtAnswers answers = ValExtAllowedAnswers(S);
    const TExtAlternative& first = answers.Alternatives[0];
    Code = first.FirstCode;
    return first.Rule == TExtValueRule::Any ? 0.0L : first.Value;
}
// A negative value a little off: within its magnitude's allowance, but the contest's comparison
// accepts a negative value only when exact.
long double NegativeInexact(const char* S, int32_t& Code)
{
    const long double value = ModelAnswer(S, Code);
    return Code == 0 && value < -1.0L && value > -1e300L ? std::nextafterl(value, 0.0L) : value;
}
// Raises the overflow exception on tiny values that round to a denormal or zero.
long double OverflowsOnTinyValues(const char* S, int32_t& Code)
{
    const long double value = ModelAnswer(S, Code);
    if (Code == 0 && std::strstr(S, "e-49") != nullptr)
        throw EOverflow("Floating point overflow");
    return value;
}

struct TPlant {
    const char* Name;
    TValTextKind Kind;
    TCodePointer Address;
    TFindingKind Expected;  // None: no finding at all
    size_t LongestShrunk;  // the longest shrunk text of that kind allowed
};

std::vector<TExtendedFinding> Findings(const TPlant& plant, uint64_t seed = kSeed)
{
    std::vector<TExtendedFinding> findings;
    RunExtendedValidationChunk(plant.Kind, plant.Address, seed, 0, kTexts, false,
                               [&](const TExtendedFinding& finding) { findings.push_back(finding); });
    return findings;
}

const TPlant kPlants[] = {
    {"Correct", TValTextKind::ValLong, Code(&Correct), TFindingKind::None, 0},
    {"AcceptsOutOfRange", TValTextKind::ValLong, Code(&AcceptsOutOfRange), TFindingKind::AcceptsOutOfRange, 11},
    {"LateAfterABlank", TValTextKind::ValLong, Code(&LateAfterABlank), TFindingKind::WrongErrorPosition, 3},
    {"ModelAnswer", TValTextKind::ValExt, Code(&ModelAnswer), TFindingKind::None, 0},
    {"NegativeInexact", TValTextKind::ValExt, Code(&NegativeInexact), TFindingKind::InexactNegative, 4},
    {"OverflowsOnTinyValues", TValTextKind::ValExt, Code(&OverflowsOnTinyValues), TFindingKind::OverflowInRange, 8},
};

TEST(ExtendedValidationTest, EachPlantIsFoundAndShrunkAndACorrectRoutineHasNoFinding)
{
    for (const TPlant& plant : kPlants) {
        SCOPED_TRACE(plant.Name);
        const std::vector<TExtendedFinding> findings = Findings(plant);
        if (plant.Expected == TFindingKind::None) {
            EXPECT_TRUE(findings.empty()) << findings.front().Text << " -> " << findings.front().Value << " Code "
                                          << findings.front().Code << "; expected " << findings.front().Expected;
            continue;
        }
        // A planted fault may make another kind on some texts too (a late position where the
        // value then differs); the planted kind must be there, shrunk short.
        size_t shortest = SIZE_MAX;
        for (const TExtendedFinding& finding : findings) {
            // One passed by its kind alone (longer than a shrunk one of its kind) only counts.
            if (finding.Text.empty() && finding.Value.empty())
                continue;
            EXPECT_NE(finding.Expected, "") << finding.Text;
            if (finding.Kind == plant.Expected)
                shortest = std::min(shortest, finding.Text.size());
        }
        EXPECT_LE(shortest, plant.LongestShrunk);
        // Findings come in text order, each its own text's.
        for (size_t i = 1; i < findings.size(); ++i)
            EXPECT_LT(findings[i - 1].Index, findings[i].Index);
    }
}

TEST(ExtendedValidationTest, TheSeedGivesTheSameFindingsAgain)
{
    const TPlant& plant = kPlants[1];
    const std::vector<TExtendedFinding> first = Findings(plant);
    const std::vector<TExtendedFinding> again = Findings(plant);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].Index, again[i].Index);
        EXPECT_EQ(first[i].Text, again[i].Text);
    }
    const std::vector<TExtendedFinding> other = Findings(plant, kSeed + 1);
    ASSERT_FALSE(other.empty());
    EXPECT_NE(other.front().Index, first.front().Index);
}

// A routine that faults is a finding with the text it faulted on, judged like any other answer.
TEST(ExtendedValidationTest, AFaultIsAFindingOfItsText)
{
    const TExtendedFinding finding = JudgeExtendedText(
        TValTextKind::ValLong,
        Code(+[](const char*, int32_t&) -> int32_t { throw EAccessViolation("Access violation"); }), "12");
    EXPECT_EQ(finding.Kind, TFindingKind::Fault);
    EXPECT_EQ(finding.Value, "raised EAccessViolation: Access violation");
    EXPECT_EQ(finding.Expected, "Value 12 Code 0");
}

}  // namespace
