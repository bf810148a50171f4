// The ValExt validators over the real registered set: the reference routine fails where the
// tables disagree with it, and a candidate that meets the tables passes all seven validators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValExtTestCandidates.h"
#include "candidates/ValRTLUnit.h"
#include "challenges/ZentakChallengeValExtUnit.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/ModulesFixture.h"

namespace {

TZentakChallengeFunction* FindFunction(TZentakChallenge* challenge, const std::string& name)
{
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        if (challenge->GetFunctions(i)->Name == name)
            return challenge->GetFunctions(i);
    return nullptr;
}

class ValExtValidatorsSlowTest : public TModulesTest {
protected:
    void SetUp() override
    {
        TModulesTest::SetUp();
        Conforming = ValExtChallenge()->RegisterFunction(MakeChallengeFunction(
            "ValExt conforming test candidate", "", reinterpret_cast<TCodePointer>(&ConformingValExt), 0, 2));
    }

    // The manager's messages for one function's validation.
    std::vector<std::string> Validate(TZentakChallengeFunction* function)
    {
        TZentakChallengeManager manager;
        std::vector<std::string> messages;
        manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { messages.push_back(text); };
        manager.ValidateFunctions(ValExtChallenge(), {function});
        return messages;
    }

    TZentakChallengeFunction* Conforming = nullptr;
};

}  // namespace

// Every disagreement the reference has with the tables shows as its own message: the lone
// point ("." and " ." are rows and also among the rejected characters), and the partial value
// that the reference returns without its sign after '-'.
TEST_F(ValExtValidatorsSlowTest, ReferenceFailsTheTextTableWhereItDisagrees)
{
    TZentakChallengeFunction* reference = FindFunction(ValExtChallenge(), "ValExt (RTL)");
    ASSERT_NE(reference, nullptr);
    const std::vector<std::string> expected = {
        "",
        "Validating function ValExt (RTL)",
        "Val('.') returned Code 0",
        "Val(' .') returned Code 0",
        "Val('.') returned Code 0",
        "Val(' .') returned Code 0",
        "Val('-123456789012345678901234567890x') returned Value 1.23456789012346E+029",
        "Val('-1x') returned Value 1.00000000000000E+000",
        "Validation 1 failed :(",
    };
    EXPECT_EQ(Validate(reference), expected);
    EXPECT_EQ(reference->ValidationStatus, vsFailed);
}

// The manager stops at the first failing validator; run the others directly to show that the
// reference meets every other table and probe.
TEST_F(ValExtValidatorsSlowTest, ReferencePassesEveryOtherValidator)
{
    TZentakChallengeFunction* reference = FindFunction(ValExtChallenge(), "ValExt (RTL)");
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(ValExtChallenge()->ValidatorCount(), 7);
    for (int32_t index = 1; index < 7; ++index) {
        std::vector<std::string> messages;
        TZentakChallengeCallback callback;
        callback.MessageHandler = [&](const std::string& text) { messages.push_back(text); };
        EXPECT_TRUE(ValExtChallenge()->RunValidator(reference, index, callback)) << "validator " << index + 1;
        EXPECT_EQ(messages, std::vector<std::string>()) << "validator " << index + 1;
    }
}

TEST_F(ValExtValidatorsSlowTest, ConformingCandidatePassesAllSeven)
{
    ASSERT_NE(Conforming, nullptr);
    const std::vector<std::string> expected = {
        "",
        "Validating function ValExt conforming test candidate",
        "Validation passed",
    };
    EXPECT_EQ(Validate(Conforming), expected);
    EXPECT_EQ(Conforming->ValidationStatus, vsPassed);
}
