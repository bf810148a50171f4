// Every example candidate library but the deliberately faulty one is one a contributor can copy:
// it passes the contest's validation and has no finding under the extended validation in any
// kind but the inexact negative values, which only the contest's exact-only rule for negative
// values rejects.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fixtures/AssemblyExample.h"
#include "fixtures/DizEZRuns.h"

namespace {

struct TExample {
    const char* Library;
    const char* ClassName;
    const char* Function;
    // Texts for -vx; empty: the default count. ValExt's texts cost some thirty times an
    // integer's, so it runs fewer, still far more than it takes to reach every family of the
    // generator (they take turns within every 20 texts) and the boundary cases it walks in order.
    const char* Texts;
};

const TExample kExamples[] = {
    {"val_long_example", "TZentakChallengeValLong", "ValLong_EXA_GEN_1_a", ""},
    {kAssemblyExample.Library, "TZentakChallengeValInt64", kAssemblyExample.Function, ""},
    {"val_ext_example", "TZentakChallengeValExt", "ValExt_EXA_GEN_1_a", "200000"},
};
constexpr const char* kFaultyExample = "val_long_faulty";

// What the run printed for one function's extended validation, up to its summary line.
std::string ExtendedOf(const std::string& out, const std::string& name)
{
    const size_t at = out.find("Extended validation of function " + name + "\r\n");
    if (at == std::string::npos)
        return std::string();
    const size_t end = out.find("\n" + name + ": ", at);
    return out.substr(at, end == std::string::npos ? std::string::npos : out.find('\n', end + 1) - at);
}

}  // namespace

TEST(ExampleCandidatesSlowTest, EveryExampleButTheFaultyOneIsCoveredHere)
{
    std::set<std::string> built;
    for (const auto& entry : std::filesystem::directory_iterator(ZENTAK_EXAMPLES_DIR))
        if (entry.path().extension() == ".so")
            built.insert(entry.path().stem().string());
    std::set<std::string> covered = {kFaultyExample};
    for (const TExample& example : kExamples)
        covered.insert(example.Library);
    EXPECT_EQ(built, covered);
}

TEST(ExampleCandidatesSlowTest, EachExamplePassesValidationAndHasNoFindingBeyondTheTables)
{
    for (const TExample& example : kExamples) {
        SCOPED_TRACE(example.Library);
        std::vector<std::string> arguments = {"-l", std::string(ZENTAK_EXAMPLES_DIR) + "/" + example.Library + ".so",
                                              "-v", example.ClassName};
        if (*example.Texts != '\0')
            arguments.insert(arguments.end(), {"-n", example.Texts});
        arguments.insert(arguments.end(), {"-vx", example.ClassName});
        const TChildRun run = RunDizEZ(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;

        const TValidation validation = ParseValidation(run.Out);
        ASSERT_EQ(validation.Verdicts.count(example.Function), 1u) << run.Out;
        const TVerdict& verdict = validation.Verdicts.at(example.Function);
        EXPECT_EQ(verdict.Last, "Validation passed");
        EXPECT_EQ(verdict.Messages, std::vector<std::string>{});

        // No kind is printed but the inexact negative values, and the summary counts none.
        const std::string texts = *example.Texts != '\0' ? example.Texts : "2000000";
        const std::string extended = ExtendedOf(run.Out, example.Function);
        const std::regex clean("(^|\n)" + std::string(example.Function) + ": 0 findings in 0 kinds over " + texts +
                               " texts( and [1-9][0-9]* inexact negative values?)?\r?$");
        EXPECT_TRUE(std::regex_search(extended, clean)) << extended;
        for (const char* kind : {"fault (", "wrong error position (", "accepts an out-of-range value (",
                                 "overflow where the value is in range (", "value beyond the allowance ("})
            EXPECT_EQ(extended.find(std::string("\n") + kind), std::string::npos) << kind << "\n" << extended;
    }
}
