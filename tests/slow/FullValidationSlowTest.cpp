// The product's main result: every registered routine validated by every validator of its
// challenge, with the verdicts the contest states outright.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "framework/ZentakChallengeManagementUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "reports/ReportWriterUnit.h"
#include "support/ModulesFixture.h"

namespace {

// Puts each challenge's registered routines through one manager, then reads the verdicts back from
// the function objects, whose ValidationStatus outlives the run. The two callbacks work as a pair:
// OnBeginValidation notes which routine is running, and OnMessage files each later text under that
// name. Four verdicts are pinned by name, and the report, the failures and the elapsed time are
// printed at the end.
class FullValidationSlowTest : public TModulesTest {};

}  // namespace

TEST_F(FullValidationSlowTest, EveryRoutineGetsItsVerdict)
{
    TZentakChallengeManager manager;
    std::map<std::string, std::string> firstMessage;
    std::string current;
    manager.OnBeginValidation = [&](TZentakChallengeManager*, TZentakChallenge*, TZentakChallengeFunction* f, int32_t,
                                    int32_t) { current = f->Name; };
    std::vector<std::string> failures;
    manager.OnMessage = [&](TZentakChallengeManager*, const std::string& text) {
        if (text.empty() || text.rfind("Validating function ", 0) == 0 || text == "Validation passed")
            return;
        // A text such as "Validation 1 failed :(" goes to failures with the routine's name in
        // front. Other texts are details, and emplace keeps only the first of them for each
        // routine.
        if (text.rfind("Validation ", 0) == 0 && text.find(" failed :(") != std::string::npos)
            failures.push_back(current + ": " + text);
        else
            firstMessage.emplace(current, text);
    };
    const auto start = std::chrono::steady_clock::now();
    for (TZentakChallenge* challenge : GetChallenges()) {
        TZentakChallengeFunctionArray functions;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i)
            functions.push_back(challenge->GetFunctions(i));
        manager.ValidateFunctions(challenge, functions);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::map<std::string, uint8_t> status;
    for (TZentakChallenge* challenge : GetChallenges())
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
            const TZentakChallengeFunction* f = challenge->GetFunctions(i);
            status[f->Name] = f->ValidationStatus;
            // A non-fatal check, so one unvalidated routine doesn't hide others or stop the report
            // below from being printed.
            EXPECT_NE(f->ValidationStatus, vsNotValidated) << f->Name;
        }
    EXPECT_EQ(status["ValLong (RTL)"], vsFailed);
    EXPECT_EQ(status["ValExt (RTL)"], vsFailed);
    EXPECT_EQ(status["ValInt64 (RTL)"], vsPassed);
    EXPECT_EQ(status["ValInt64_MSQ_GEN_1_a"], vsFailed);

    // The record of the run, for the people who read the verdicts.
    TReportWriterTextPlain writer;
    manager.WriteReport(GetChallenges(), writer, rkValidation);
    std::printf("%s\n", writer.GetText().c_str());
    // The key for firstMessage is cut back out of the line: "ValExt (RTL): Validation 1 failed :("
    // gives "ValExt (RTL)". This relies on routine names without a colon.
    for (const std::string& failure : failures)
        std::printf("%s; first message: %s\n", failure.c_str(),
                    firstMessage.count(failure.substr(0, failure.find(':')))
                        ? firstMessage[failure.substr(0, failure.find(':'))].c_str()
                        : "(none)");
    std::printf("full validation took %.1f s\n", seconds);
}
