// The default extended validation of every registered routine: the holes the contest's tables
// miss are found (a 32-bit routine that takes an out-of-range number, extended routines that
// return a finite value for an out-of-range text and inexact negative values), and the routines
// without such holes have no finding.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/DizEZRuns.h"

namespace {

// What the run printed for one function, up to its summary line.
std::string OfFunction(const std::string& out, const std::string& name)
{
    const size_t at = out.find("Extended validation of function " + name + "\r\n");
    if (at == std::string::npos)
        return std::string();
    const size_t end = out.find(name + ": ", at);
    return out.substr(at, end == std::string::npos ? std::string::npos : out.find('\n', end) - at);
}

}  // namespace

TEST(ExtendedValidationSlowTest, TheDefaultRunFindsTheHolesTheTablesMiss)
{
    const TChildRun run = RunDizEZ({"-vx"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Extended validation: seed 20261224, 2000000 texts per function"), std::string::npos);
    for (const char* clean : {"ValLong_PVL_IA32_8_a", "ValInt64_PVL_GEN_8_a", "ValInt64_PVL_IA32_8_a"})
        EXPECT_NE(OfFunction(run.Out, clean).find(std::string(clean) + ": 0 findings in 0 kinds over 2000000 texts"),
                  std::string::npos)
            << clean;
    const struct {
        const char* Function;
        const char* Holds;
    } holes[] = {
        {"ValLong_PVL_GEN_8_a", "accepts an out-of-range value ("},
        {"ValLong_PVL_GEN_8_a", "returned Value 0 Code 0; expected"},
        {"ValExt_PVL_GEN_8_a", "accepts an out-of-range value ("},
        {"ValExt_PVL_GEN_8_a", "overflow where the value is in range ("},
        {"ValExt_PVL_IA32_8_a", "accepts an out-of-range value ("},
        {"ValExt_PVL_GEN_8_a", "value beyond the allowance ("},
        {"ValExt_PVL_IA32_8_a", "value beyond the allowance ("},
        {"ValExt_PVL_IA32_8_a",
         "inexact negative value (the contest's comparison accepts a negative value only when exact) ("},
        {"ValExt_PVL_IA32_8_a", "Val('-"},
    };
    for (const auto& hole : holes) {
        const std::string own = OfFunction(run.Out, hole.Function);
        EXPECT_NE(own.find(hole.Holds), std::string::npos) << hole.Function << ": " << hole.Holds << "\n" << own;
    }
}
