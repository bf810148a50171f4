// The ranking of a session through the console: -rk's rows from scripted runs (ties, an
// unranked function with its reason, ratios to the reference routine), -rk before any benchmark
// and into a file that cannot be written, the warning after -b and above -rk's tables, and the
// ranking and disturbance fields of -rj against the schema and read back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "framework/ZentakChallengeUnit.h"
#include "platform/PerformanceCounter.h"
#include "reports/ResultsFile.h"
#include "support/ConsoleWalk.h"
#include "support/NoiseProbes.h"
#include "support/RankedFunctions.h"
#include "support/ResultsSchema.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"

namespace {

using namespace RankedFunctions;

// Flaky fails validation.
bool Passes(TCodePointer address, TZentakChallengeCallback&)
{
    // The address is only compared as a number and never called. Every function but Flaky passes,
    // the reference included.
    return reinterpret_cast<uintptr_t>(address) != kFlaky;
}

// Ties one scripted benchmark and one validation to four functions whose addresses are mere
// numbers that tell them apart. The order of registration differs from the order of rank, so the
// reports have to sort.
class TRankedChallenge : public TTestChallenge {
public:
    TRankedChallenge() : TTestChallenge("Ranked", {&ScriptedBenchmark}, {&Passes}, "TRankedChallenge")
    {
        // The reference module's function of this challenge: its name and the reference author.
        RegisterFunction(MakeChallengeFunction("Ranked (RTL)", "", reinterpret_cast<TCodePointer>(kReference), 0, 0));
        Add("Flaky", kFlaky);
        Add("Twin", kTwin);
        Add("Quick", kQuick);
    }
};

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string, which then fails the caller's comparisons.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines from the one that starts with the text to the end of the text.
std::vector<std::string> LinesFrom(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    // When the text is not found, find gives npos, for which substr would throw; the minimum turns
    // it into the text's size, so the result is no lines at all.
    std::istringstream in(text.substr(std::min(text.find(start), text.size())));
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at "\n" only. The "\r" has to go before the test for emptiness, or a
        // blank "\r\n" line would be kept as a line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The figures 13.1 and 15 have to match the arguments of the busy noise scope in the warning test.
const std::string kBusyWarning =
    "Warning: other programs kept 13.1 of 15 processors busy during the benchmarks; times may be slow and uneven.";

class RankingReportTest : public testing::Test {
protected:
    // The challenge is registered once for the whole suite and released after its last test, so
    // the tests share it.
    static void SetUpTestSuite()
    {
        GetCPUDescription();
        RegisterChallenge(&CreateChallenge<TRankedChallenge>);
    }
    static void TearDownTestSuite() { ReleaseChallenges(); }
    void SetUp() override
    {
        // Cleared before each test, so that the runs of an earlier test do not count in this one.
        RunsSoFar.clear();
        // The current settings must be saved before the defaults replace them. The expected texts
        // rely on the defaults, such as the point in "51.5" and the comma between columns.
        Saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});
        SetPerformanceCounterSource(&TFastCounter::Frequency, &TFastCounter::Counter);
    }
    void TearDown() override
    {
        // The counter source and the settings belong to the process, not to the fixture, so they
        // are put back for the tests that follow.
        SetPerformanceCounterSource(nullptr, nullptr);
        SetFormatSettings(Saved);
    }
    // Puts four benchmark runs before the given arguments: {"-rk", file} becomes "-b
    // TRankedChallenge" four times, then "-rk" and the file. Four successful runs are the fewest
    // that give a function a rank.
    static std::vector<std::string> FourBenchmarksThen(std::vector<std::string> after)
    {
        std::vector<std::string> arguments;
        for (int i = 0; i < 4; ++i)
            arguments.insert(arguments.end(), {"-b", "TRankedChallenge"});
        arguments.insert(arguments.end(), after.begin(), after.end());
        return arguments;
    }

    TFormatSettings Saved;
    // Each test has its own fixture object and thus its own folder object, so the file names used
    // below need not differ between tests.
    const TTempFolder Scratch{"dizez_ranking"};
};

TEST_F(RankingReportTest, RowsByRankWithTiesTheUnrankedAfterAndRatiosToTheReference)
{
    const std::string file = Scratch.Path() + "/ranking.csv";
    // Validation runs first, so that its results are there for the Validation column and for
    // Flaky's note when the report is written.
    std::vector<std::string> arguments = {"-v", "TRankedChallenge"};
    for (const std::string& argument : FourBenchmarksThen({"-rk", file}))
        arguments.push_back(argument);
    const TConsoleWalk walk = WalkConsole(arguments);
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
    EXPECT_EQ(walk.Errors, "");
    const std::string text = ReadFile(file);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // without searching the rest.
    EXPECT_EQ(text.rfind("\"Ranking report\"", 0), 0u) << text;
    EXPECT_NE(text.find("\"Compile flags:\""), std::string::npos);
    // Quick (50..53) and Twin (50.5..53.5) interleave: neither is faster, both beat the
    // reference (p = 2 / 70); Flaky's two successful runs are too few for a rank, and its failed
    // validation puts it out of the contest's. Three significant digits tell the means 51.5 and
    // 52 apart, which whole numbers showed as one.
    const std::vector<std::string> expected = {
        "\"Ranking for Ranked challenge (B&V version 1.2)\"",
        "\"Rank\",\"Function\",\"Author\",\"Mean\",\"Low\",\"High\",\"Level\",\"Runs\",\"Spread\",\"Ratio to "
        "reference\",\"Validation\",\"Note\"",
        "\"=1\",\"Quick\",\"Halvor Brennick\",\"51.5\",\"50.0\",\"53.0\",\"87.5%\",\"4\",\"2.9%\",\"0.507\","
        "\"passed\",\"\"",
        "\"=1\",\"Twin\",\"Halvor Brennick\",\"52.0\",\"50.5\",\"53.5\",\"87.5%\",\"4\",\"2.9%\",\"0.512\","
        "\"passed\",\"\"",
        "\"3\",\"Ranked (RTL)\",\"(RTL function)\",\"102\",\"100\",\"103\",\"87.5%\",\"4\",\"1.5%\",\"1.000\","
        "\"passed\",\"\"",
        "\"-\",\"Flaky\",\"Halvor Brennick\",\"62.0\",\"\",\"\",\"\",\"2 (2 failed)\",\"1.6%\",\"\",\"FAILED\","
        "\"unranked: 2 successful runs, 4 needed; out of the contest's ranking: failed validation\"",
    };
    // The ratios use the unrounded means: 51.5 / 101.5 = 0.507 and 52 / 101.5 = 0.512, though the
    // reference's mean is printed as 102. Two functions share place 1, so the next rank is 3. The
    // level 87.5% equals 1 - 2 / 2^4, the chance that the smallest and largest of four runs
    // enclose the median.
    EXPECT_EQ(LinesFrom(text, "\"Ranking for"), expected) << text;
}

TEST_F(RankingReportTest, BeforeAnyBenchmarkTheReportSaysSoAndAnUnwritableFileFailsAsForR)
{
    // Without a file name the report goes to the console output, and having nothing to rank is not
    // an error: the exit code stays 0.
    const TConsoleWalk walk = WalkConsole({"-rk"});
    EXPECT_EQ(walk.ExitCode, 0);
    EXPECT_EQ(walk.Errors, "");
    EXPECT_EQ(walk.Output.rfind("Ranking report\r\n", 0), 0u) << walk.Output;
    EXPECT_NE(walk.Output.find("Generated on:"), std::string::npos);
    EXPECT_NE(walk.Output.find("\r\nNothing was benchmarked.\r\n"), std::string::npos) << walk.Output;

    // The folders below the scratch folder are not created, so the file cannot be opened. Both
    // walks use the same path, so that their error texts can be compared whole.
    const std::string missing = Scratch.Path() + "/no/such/folder/ranking.csv";
    const TConsoleWalk ranking = WalkConsole({"-b", "TRankedChallenge", "-rk", missing});
    const TConsoleWalk report = WalkConsole({"-b", "TRankedChallenge", "-r", missing});
    EXPECT_EQ(ranking.ExitCode, 1);
    EXPECT_NE(ranking.Errors, "");
    EXPECT_EQ(ranking.Errors, report.Errors);
    EXPECT_EQ(ranking.ExitCode, report.ExitCode);
}

// One line on standard error after each -b whose runs were disturbed, the same above -rk's
// tables; nothing of it on a quiet machine.
TEST_F(RankingReportTest, TheWarningAfterEachDisturbedBenchmarkAndAboveTheTables)
{
    {
        // The block ends the scripted noise before the quiet scope below begins.
        const TScriptedNoiseScope busy(15, 13.1);
        const TConsoleWalk walk = WalkConsole({"-b", "TRankedChallenge", "-b", "TRankedChallenge", "-rk"});
        ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
        // Two disturbed benchmarks give two lines here; "-rk" puts its own copy into the report
        // and adds none to standard error.
        EXPECT_EQ(walk.Errors, kBusyWarning + "\n" + kBusyWarning + "\n");
        const size_t warning = walk.Output.find("\r\n" + kBusyWarning + "\r\n");
        ASSERT_NE(warning, std::string::npos) << walk.Output;
        EXPECT_LT(walk.Output.find("Generated on:"), warning);
        EXPECT_LT(warning, walk.Output.find("Ranking for Ranked challenge"));
    }
    {
        // Some disturbance remains, 0.4 processors and 1 % steal, to show that small amounts give
        // no warning.
        const TScriptedNoiseScope quiet(15, 0.4, 1, 3);
        const TConsoleWalk walk = WalkConsole({"-b", "TRankedChallenge", "-rk"});
        EXPECT_EQ(walk.Errors, "");
        EXPECT_EQ(walk.Output.find("Warning"), std::string::npos) << walk.Output;
    }
}

TEST_F(RankingReportTest, JsonFieldsKeepToTheSchemaAndReadBack)
{
    const std::string file = Scratch.Path() + "/results.json";
    // The 0.5 busy processors alone cause no warning, so the four lines expected below name only
    // the steal, one for each benchmark.
    const TScriptedNoiseScope steal(15, 0.5, 10, 2);
    const TConsoleWalk walk = WalkConsole(FourBenchmarksThen({"-rj", file}));
    ASSERT_EQ(walk.ExitCode, 0) << walk.Errors;
    EXPECT_EQ(walk.Errors,
              "Warning: the hypervisor took 10.0 % of the processors' time during the benchmarks; "
              "times may be slow and uneven.\n"
              "Warning: the hypervisor took 10.0 % of the processors' time during the benchmarks; "
              "times may be slow and uneven.\n"
              "Warning: the hypervisor took 10.0 % of the processors' time during the benchmarks; "
              "times may be slow and uneven.\n"
              "Warning: the hypervisor took 10.0 % of the processors' time during the benchmarks; "
              "times may be slow and uneven.\n");
    EXPECT_EQ(SchemaCheck(file), 0);

    const nlohmann::json json = nlohmann::json::parse(ReadFile(file));
    // Keyed by name, so the checks do not depend on the order of the functions in the file.
    // References into a std::map stay valid when later lookups insert, so quick can be kept.
    std::map<std::string, nlohmann::json> functions;
    for (const nlohmann::json& f : json["challenges"][0]["functions"])
        functions[f["name"].get<std::string>()] = f;
    const nlohmann::json& quick = functions["Quick"];
    EXPECT_EQ(quick["rank"], "=1");
    EXPECT_EQ(quick["interval"]["low"], 50.0);
    EXPECT_EQ(quick["interval"]["high"], 53.0);
    EXPECT_EQ(quick["interval"]["level"], 0.875);
    // The file holds the ratio in full, not the three digits of the ranking table.
    EXPECT_DOUBLE_EQ(quick["ratioToReference"].get<double>(), 51.5 / 101.5);
    EXPECT_EQ(functions["Ranked (RTL)"]["rank"], "3");
    // An unranked function leaves out both keys and gives its reason in their place.
    EXPECT_FALSE(functions["Flaky"].contains("rank"));
    EXPECT_FALSE(functions["Flaky"].contains("interval"));
    EXPECT_EQ(functions["Flaky"]["unranked"], "2 successful runs, 4 needed");
    // Each run's figures: 10 of every 100 ticks stolen, 0.5 processors of other programs' in
    // the 90 left, two preemptions a sample.
    const nlohmann::json& run = quick["runs"][1];
    // The other programs' 0.5 processors count only in the 90 ticks of 100 that were not stolen:
    // 0.5 * 0.9 = 0.45. The tolerance allows for rounding in the division of ticks.
    EXPECT_NEAR(run["busyProcessors"].get<double>(), 0.45, 1e-12);
    EXPECT_NEAR(run["stealPercent"].get<double>(), 10.0, 1e-12);
    EXPECT_EQ(run["involuntarySwitches"], 2);
    EXPECT_EQ(run["migrations"], 0);
    EXPECT_EQ(run["priorityRaised"], true);
    EXPECT_EQ(run["clockMHz"], 2400.0);

    // The second half reads the same file through the program's own reader, so that writer and
    // reader are held to the same fields.
    const TResultsReport back = ReadResultsFile(file);
    // Points into back, which has to outlive it. It stays null if Quick is missing, and the
    // assertion after the loop stops the test before it is used.
    const TResultsFunction* read = nullptr;
    for (const TResultsFunction& f : back.Challenges[0].Functions)
        if (f.Name == "Quick")
            read = &f;
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->Ranking);
    EXPECT_EQ(read->Ranking->Rank, "=1");
    EXPECT_EQ(read->Ranking->IntervalLow, 50.0);
    EXPECT_EQ(read->Ranking->IntervalLevel, 0.875);
    EXPECT_DOUBLE_EQ(read->Ranking->RatioToReference, 51.5 / 101.5);
    // The noise figures are optional for a run, so their presence is asserted before they are
    // read.
    ASSERT_TRUE(read->Runs[1].Noise);
    EXPECT_NEAR(read->Runs[1].Noise->StealPercent, 10.0, 1e-12);
    EXPECT_EQ(read->Runs[1].Noise->InvoluntarySwitches, 2);
    // Compared as an optional, so a value that was not read back differs from true and fails the
    // check.
    EXPECT_EQ(read->Runs[1].Noise->PriorityRaised, std::optional<bool>(true));
}

}  // namespace
