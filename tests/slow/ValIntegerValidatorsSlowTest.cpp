// Full runs of the integer validators through the manager: the reference ValInt64 and a ValLong
// routine written from the tables pass every validator, and a fault on one value out of four
// billion is found by the exhaustive decimal validator with a single message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ValIntegerTestCandidates.h"
#include "challenges/ZentakChallengeValInt64Unit.h"
#include "challenges/ZentakChallengeValLongUnit.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/ModulesFixture.h"

namespace {

int32_t WrongOn2147479999ValLong(const char* S, int32_t& Code)
{
    const int32_t value = ConformingValLong(S, Code);
    // The decimal text only; "$7FFFEDBF" has the same value and stays right.
    return value == 2147479999 && S[0] == '2' ? value + 1 : value;
}

using TProgress = std::pair<int32_t, int32_t>;

// One validator's progress reports: a new run starts where the total changes or the step
// goes back.
struct TProgressRun {
    std::size_t Reports = 0;
    TProgress Last;
};

std::vector<TProgressRun> SplitRuns(const std::vector<TProgress>& progress)
{
    std::vector<TProgressRun> runs;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        if (i == 0 || progress[i].second != progress[i - 1].second || progress[i].first < progress[i - 1].first)
            runs.emplace_back();
        ++runs.back().Reports;
        runs.back().Last = progress[i];
    }
    return runs;
}

struct TValidation {
    std::vector<std::string> Messages;
    std::vector<TProgress> Progress;
};

TValidation Validate(TZentakChallenge* challenge, TZentakChallengeFunction* function)
{
    TZentakChallengeManager manager;
    TValidation result;
    manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) { result.Messages.push_back(text); };
    manager.OnProgress = [&](TZentakChallengeManager*, int32_t position, int32_t total) {
        result.Progress.emplace_back(position, total);
    };
    manager.ValidateFunctions(challenge, {function});
    return result;
}

TZentakChallengeFunction* FindFunction(TZentakChallenge* challenge, const std::string& name)
{
    for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
        if (challenge->GetFunctions(i)->Name == name)
            return challenge->GetFunctions(i);
    return nullptr;
}

class ValIntegerValidatorsSlowTest : public TModulesTest {};

bool SameRun(const TProgressRun& a, const TProgressRun& b)
{
    return a.Reports == b.Reports && a.Last == b.Last;
}

}  // namespace

TEST_F(ValIntegerValidatorsSlowTest, ReferenceValInt64PassesAllNineValidators)
{
    TZentakChallengeFunction* reference = FindFunction(ValInt64Challenge(), "ValInt64 (RTL)");
    ASSERT_NE(reference, nullptr);
    const TValidation run = Validate(ValInt64Challenge(), reference);
    EXPECT_EQ(run.Messages, (std::vector<std::string>{"", "Validating function ValInt64 (RTL)", "Validation passed"}));
    EXPECT_EQ(reference->ValidationStatus, vsPassed);

    // Validators 1 to 4 and 6 report progress; 5 and the probes do not.
    const std::vector<TProgressRun> expected = {
        {41, {41, 40}},
        {8, {8, 8}},
        {288230, {18446720, 18446744}},
        {288230, {18446720, 18446744}},
        {7812, {15998976, 16000000}},
    };
    const std::vector<TProgressRun> runs = SplitRuns(run.Progress);
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_TRUE(SameRun(runs[i], expected[i])) << "run " << i << ": " << runs[i].Reports << " reports, last ("
                                                   << runs[i].Last.first << ", " << runs[i].Last.second << ")";
}

TEST_F(ValIntegerValidatorsSlowTest, ConformingValLongPassesAllTenValidators)
{
    TZentakChallengeFunction* conforming = ValLongChallenge()->RegisterFunction(MakeChallengeFunction(
        "ValLong conforming test candidate", "", reinterpret_cast<TCodePointer>(&ConformingValLong), 0, 2));
    const TValidation run = Validate(ValLongChallenge(), conforming);
    EXPECT_EQ(
        run.Messages,
        (std::vector<std::string>{"", "Validating function ValLong conforming test candidate", "Validation passed"}));
    EXPECT_EQ(conforming->ValidationStatus, vsPassed);

    const std::vector<TProgressRun> runs = SplitRuns(run.Progress);
    ASSERT_EQ(runs.size(), 6u);  // validators 1 to 4, 9 and 10
    EXPECT_TRUE(SameRun(runs[4], {429494, {429494, 429496}})) << runs[4].Reports;
    EXPECT_TRUE(SameRun(runs[5], {65536, {65536, 65534}})) << runs[5].Reports;
}

// 2147479999 is the last value of the last positive group of validator 9, so the fault shows
// after 214746 progress steps, and the validator stops at that first mismatch. The value also
// lies in the range that validator 2 counts down from 2147483646, so a whole validation ends
// there first.
TEST_F(ValIntegerValidatorsSlowTest, OneWrongValueFailsTheExhaustiveDecimalValidatorOnce)
{
    TZentakChallengeFunction* faulty = ValLongChallenge()->RegisterFunction(MakeChallengeFunction(
        "wrong for 2147479999", "", reinterpret_cast<TCodePointer>(&WrongOn2147479999ValLong), 0, 2));
    const std::string message = "Val('2147479999') returned Value 2147480000";
    EXPECT_EQ(
        Validate(ValLongChallenge(), faulty).Messages,
        (std::vector<std::string>{"", "Validating function wrong for 2147479999", message, "Validation 2 failed :("}));

    std::vector<std::string> messages;
    std::vector<TProgress> progress;
    TZentakChallengeCallback callback;
    callback.MessageHandler = [&](const std::string& text) { messages.push_back(text); };
    callback.ProgressHandler = [&](int32_t position, int32_t total) { progress.emplace_back(position, total); };
    EXPECT_FALSE(ValLongChallenge()->RunValidator(faulty, 8, callback));
    EXPECT_EQ(messages, std::vector<std::string>{message});
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), TProgress(214746, 429496));
}
