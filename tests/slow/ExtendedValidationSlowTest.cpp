// The default extended validation of the registered ValLong routines: the hole the contest's
// tables miss in one of them is found, and the other passing routine has no finding.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/DizEZRuns.h"

TEST(ExtendedValidationSlowTest, TheDefaultCountFindsTheOutOfRangeHole)
{
    const TChildRun run = RunDizEZ({"-vx", "TZentakChallengeValLong"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Extended validation: seed 20261224, 2000000 texts per function"), std::string::npos);
    EXPECT_NE(run.Out.find("ValLong_PVL_IA32_8_a: 0 findings in 0 kinds over 2000000 texts"), std::string::npos)
        << run.Out;
    const size_t at = run.Out.find("Extended validation of function ValLong_PVL_GEN_8_a");
    ASSERT_NE(at, std::string::npos);
    const std::string own = run.Out.substr(at, run.Out.find("over 2000000 texts", at) - at);
    EXPECT_NE(own.find("accepts an out-of-range value ("), std::string::npos) << own;
    EXPECT_NE(own.find("returned Value 0 Code 0; expected"), std::string::npos) << own;
}
