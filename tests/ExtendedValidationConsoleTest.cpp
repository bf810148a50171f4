// -vx, -n and -seed through the real DizEZ: the same lines whatever -j is, the summary per
// function, the findings in -rj, and bad options refused before the first command.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fixtures/DizEZRuns.h"

namespace {

TEST(ExtendedValidationConsoleTest, TheLinesDoNotDependOnTheWorkersAndTheFindingsReachTheResults)
{
    // Enough texts for many ranges: which texts get shrunk depends on where ranges begin, so
    // the ranges must not depend on the number of workers.
    const std::vector<std::string> common = {"-n", "200000", "-seed", "5"};
    std::string first;
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> arguments = common;
        arguments.insert(arguments.end(), {"-j", jobs, "-vx", "TZentakChallengeValInt64", "-rj"});
        const TChildRun run = RunDizEZ(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string lines = run.Out.substr(0, run.Out.find("{"));
        if (first.empty())
            first = lines;
        EXPECT_EQ(lines, first);
        EXPECT_NE(lines.find("Extended validation: seed 5, 200000 texts per function"), std::string::npos) << lines;
        EXPECT_NE(lines.find("ValInt64_PVL_GEN_8_a: 0 findings in 0 kinds over 200000 texts"), std::string::npos)
            << lines;
        EXPECT_TRUE(std::regex_search(lines,
                                      std::regex("ValInt64_MSQ_GEN_1_a: [1-9][0-9]* findings in [1-5] kinds? "
                                                 "over 200000 texts")))
            << lines;
        EXPECT_TRUE(
            std::regex_search(lines, std::regex("\nVal\\('.*'\\) returned Value -?[0-9]+ Code [0-9]+; expected ")))
            << lines;
        const std::string json = run.Out.substr(run.Out.find("{"));
        EXPECT_NE(json.find("\"extendedValidation\": {\n            \"texts\": 200000,\n            \"seed\": 5,"),
                  std::string::npos)
            << json;
    }
}

TEST(ExtendedValidationConsoleTest, BadCountsAndSeedsAreRefusedBeforeTheFirstCommand)
{
    const struct {
        std::vector<std::string> Arguments;
        const char* Error;
    } cases[] = {
        {{"-i", "-n", "0", "-vx"},
         "DizEZ: EConvertError: -n needs a number of texts from 1 to 1000000000000, not \"0\"\n"},
        {{"-i", "-n", "-vx"},
         "DizEZ: EConvertError: -n needs a number of texts from 1 to 1000000000000, and none was given\n"},
        {{"-i", "-seed", "18446744073709551616", "-vx"},
         "DizEZ: EConvertError: -seed needs a seed from 0 to 18446744073709551615, not \"18446744073709551616\"\n"},
        {{"-i", "-seed", "1e3", "-vx"},
         "DizEZ: EConvertError: -seed needs a seed from 0 to 18446744073709551615, not \"1e3\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        const TChildRun run = RunDizEZ(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, c.Error);
        EXPECT_EQ(run.Out, "");
    }
}

}  // namespace
