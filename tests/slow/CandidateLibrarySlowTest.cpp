// The example candidate libraries through the real DizEZ, as a contributor runs them: the
// ValLong examples validated in full (the exhaustive sweeps take half a minute), and every
// example benchmarked beside the compiled-in candidates of its challenge, with its row in the
// report.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/AssemblyExample.h"
#include "fixtures/DizEZRuns.h"

namespace {

std::string Example(const std::string& name)
{
    return std::string(ZENTAK_EXAMPLES_DIR) + "/" + name + ".so";
}

// Every cell of a report row after the name is a number, and the total is above zero.
::testing::AssertionResult IsMeasuredRow(const std::vector<std::string>& cells)
{
    if (cells.size() < 3)
        return ::testing::AssertionFailure() << "only " << cells.size() << " cells";
    for (const std::string& cell : cells)
        if (cell.find_first_not_of("0123456789.,") != std::string::npos)
            return ::testing::AssertionFailure() << "cell \"" << cell << "\" is not a number";
    if (std::stod(cells.back()) <= 0)
        return ::testing::AssertionFailure() << "total " << cells.back();
    return ::testing::AssertionSuccess();
}

// The faulty example passes every table validator and fails the probe that puts the text's
// terminator on the last byte before an inaccessible page, with that probe's one message.
TEST(CandidateLibrarySlowTest, TheValLongExamplesGetTheirVerdictsAndBenchmarkRows)
{
    const TChildRun listing = RunDizEZ({"-i"});
    const std::vector<std::string> compiledIn = ParseListing(listing.Out)["ValLong"];
    ASSERT_FALSE(compiledIn.empty());

    const TChildRun run = RunDizEZ({"-l", Example("val_long_example"), "-l", Example("val_long_faulty"), "-v",
                                    "TZentakChallengeValLong", "-b", "TZentakChallengeValLong", "-r"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    std::vector<std::string> all = compiledIn;
    all.insert(all.end(), {"ValLong_EXA_GEN_1_a", "ValLong_EXA_GEN_1_b"});
    const TValidation validation = ParseValidation(run.Out);
    EXPECT_EQ(validation.Order, all);
    const TVerdict& example = validation.Verdicts.at("ValLong_EXA_GEN_1_a");
    EXPECT_EQ(example.Messages, std::vector<std::string>{});
    EXPECT_EQ(example.Last, "Validation passed");
    const TVerdict& faulty = validation.Verdicts.at("ValLong_EXA_GEN_1_b");
    EXPECT_EQ(faulty.Messages, std::vector<std::string>{"Accessed Page after End of PChar"});
    EXPECT_EQ(faulty.Last, "Validation 8 failed :(");

    const auto rows = ReportRows(run.Out, "ValLong", all);
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        ASSERT_EQ(rows.count(name), 1u) << run.Out;
        EXPECT_TRUE(IsMeasuredRow(rows.at(name)));
    }
}

TEST(CandidateLibrarySlowTest, TheOtherExamplesAreBenchmarkedBesideTheCompiledInCandidates)
{
    const TChildRun listing = RunDizEZ({"-i"});
    TListing names = ParseListing(listing.Out);
    const struct {
        std::string Challenge;
        std::string ClassName;
        std::string Library;
        std::string Name;
    } cases[] = {
        {"ValInt64", "TZentakChallengeValInt64", Example(kAssemblyExample.Library), kAssemblyExample.Function},
        {"ValExt", "TZentakChallengeValExt", Example("val_ext_example"), "ValExt_EXA_GEN_1_a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Challenge);
        std::vector<std::string> all = names[c.Challenge];
        ASSERT_FALSE(all.empty());
        all.push_back(c.Name);
        const TChildRun run = RunDizEZ({"-l", c.Library, "-b", c.ClassName, "-r"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const auto rows = ReportRows(run.Out, c.Challenge, all);
        for (const std::string& name : all) {
            SCOPED_TRACE(name);
            ASSERT_EQ(rows.count(name), 1u) << run.Out;
            EXPECT_TRUE(IsMeasuredRow(rows.at(name)));
        }
    }
}

}  // namespace
