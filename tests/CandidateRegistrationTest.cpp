// The candidates every challenge holds once the modules have started: names in the order
// "DizEZ -i" lists them, the routine behind each name, its category and its author.
#include <gtest/gtest.h>

#include "candidates/ValMSQUnit.h"
#include "candidates/ValPVLUnit.h"
#include "candidates/ValRTLUnit.h"
#include "candidates/ValTUMUnit.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/ModulesFixture.h"

#include <string>
#include <vector>

namespace {

using CandidateRegistrationTest = TModulesTest;

// Casts each routine to the one pointer type the records hold, so that functions with different
// signatures can stand in the same table. The result is only compared here, never called.
template <class TFunction>
TCodePointer Address(TFunction f)
{
    return reinterpret_cast<TCodePointer>(f);
}

// One expected record. Its place in the vector is the index it must have in the challenge, so
// moving a row changes what the test demands.
struct TRegistration {
    const char* Name;
    TCodePointer Address;
    const char* Category;
    const char* Author;
};

// Compares by position, so a candidate registered too early or too late fails just like a missing
// one: "ValLong (RTL)" has to be at index 2, between the IA32 and the TUM routine.
TEST_F(CandidateRegistrationTest, EveryChallengeListsItsCandidatesInStartUpOrder)
{
    const struct {
        TZentakChallenge* Challenge;
        std::vector<TRegistration> Functions;
    } challenges[] = {
        {ValLongChallenge(),
         {
             {"ValLong_PVL_GEN_8_a", Address(&ValLong_PVL_GEN_8_a), "Generic", "Petra Vinsky Lorne"},
             {"ValLong_PVL_IA32_8_a", Address(&ValLong_PVL_IA32_8_a), "IA32", "Petra Vinsky Lorne"},
             {"ValLong (RTL)", Address(&ReferenceValLong), "IA32", "(RTL function)"},
             {"ValLong_TUM_GEN_1_a", Address(&ValLong_TUM_GEN_1_a), "Generic", "Torben Ulvik Mossberg"},
         }},
        {ValInt64Challenge(),
         {
             {"ValInt64_PVL_GEN_8_a", Address(&ValInt64_PVL_GEN_8_a), "Generic", "Petra Vinsky Lorne"},
             {"ValInt64_PVL_IA32_8_a", Address(&ValInt64_PVL_IA32_8_a), "IA32", "Petra Vinsky Lorne"},
             {"ValInt64 (RTL)", Address(&ReferenceValInt64), "IA32", "(RTL function)"},
             {"ValInt64_MSQ_GEN_1_a", Address(&ValInt64_MSQ_GEN_1_a), "Generic", "Marit Solberg Quist"},
         }},
        {ValExtChallenge(),
         {
             {"ValExt_PVL_GEN_8_a", Address(&ValExt_PVL_GEN_8_a), "Generic", "Petra Vinsky Lorne"},
             {"ValExt_PVL_IA32_8_a", Address(&ValExt_PVL_IA32_8_a), "IA32", "Petra Vinsky Lorne"},
             {"ValExt (RTL)", Address(&ReferenceValExt), "IA32", "(RTL function)"},
         }},
    };
    for (const auto& c : challenges) {
        const std::string challenge = c.Challenge->GetName();
        // An assertion that ends the test, because the loop below asks for an index per expected
        // row; with three ValExt rows, i runs from 0 to 2 and must not pass the registered
        // functions.
        ASSERT_EQ(c.Challenge->FunctionCount(), static_cast<int32_t>(c.Functions.size())) << challenge;
        for (std::size_t i = 0; i < c.Functions.size(); ++i) {
            const TRegistration& expected = c.Functions[i];
            const TZentakChallengeFunction* function = c.Challenge->GetFunctions(static_cast<int32_t>(i));
            EXPECT_EQ(function->Name, expected.Name) << challenge << " #" << i;
            EXPECT_EQ(function->Address, expected.Address) << expected.Name;
            // The record holds indices into the shared name lists. Comparing the text they lead to
            // keeps the test independent of the numbers, and EXPECT_STREQ compares characters
            // where EXPECT_EQ would compare pointers.
            EXPECT_STREQ(CategoryNames[function->Category], expected.Category) << expected.Name;
            EXPECT_STREQ(AuthorNames[function->Author], expected.Author) << expected.Name;
            // Compiled-in candidates carry no description.
            EXPECT_EQ(function->Description, "") << expected.Name;
        }
    }
}

}  // namespace
