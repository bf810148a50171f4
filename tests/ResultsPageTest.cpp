// The results page from many machines: three hand-made machine files (tests/fixtures/results-page)
// gathered into rankings whose speeds and ranks are worked out by hand below, the page's HTML
// with every outside text escaped, and -rh on the console with its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/ResultsPageFiles.h"
#include "reports/ResultsFile.h"
#include "reports/ResultsPage.h"
#include "reports/ResultsStatistics.h"
#include "support/ConsoleWalk.h"
#include "support/ModulesFixture.h"
#include "support/ResultsReports.h"
#include "support/TempFolder.h"

namespace {

const std::string kFixtures = std::string(ZENTAK_SOURCE_DIR) + "/tests/fixtures/results-page/";
const std::string kHtmlName = "<script>alert(1)</script>";

std::string ReadFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

bool Exists(const std::string& name)
{
    return std::ifstream(name).good();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::vector<TPageSource> ThreeMachines()
{
    return {ReadPageSource(kFixtures + "alpha.json"), ReadPageSource(kFixtures + "beta.json"),
            ReadPageSource(kFixtures + "gamma.json")};
}

const TPageChallenge& ChallengeOf(const TResultsPage& page, const std::string& name)
{
    for (const TPageChallenge& challenge : page.Challenges)
        if (challenge.Name == name)
            return challenge;
    throw std::runtime_error("no challenge " + name);
}

const TPageFunction& FunctionOf(const TPageChallenge& challenge, const std::string& name)
{
    for (const TPageFunction& function : challenge.Functions)
        if (function.Name == name)
            return function;
    throw std::runtime_error("no function " + name);
}

bool HasNote(const std::vector<std::string>& notes, const std::string& part)
{
    for (const std::string& note : notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

// ---- Gathering ----

// The mean totals of the fixtures, per machine (M1 alpha, M2 beta, M3 gamma), over the
// reference's: ValLong (RTL) 100, 200, 100; ValInt64 (RTL) 300, 300 and none on M3.
TEST(ResultsPageGatherTest, SpeedsAndRanksAreTheGeometricMeansOverTheMachinesWithTheReference)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    ASSERT_EQ(page.Machines.size(), 3u);
    EXPECT_EQ(page.FileCount, 3u);
    struct TCase {
        const char* Challenge;
        const char* Function;
        double Speed;
        const char* Rank;
        size_t BenchmarkedOn;
        size_t ComparedOn;
    };
    const TCase cases[] = {
        // 50/100, 50/200, 100/100: the cube root of 0.125.
        {"ValLong", "ValLong_PVL_Fast", 0.5, "1", 3, 3},
        // 80/100, 100/200, 200/100: the cube root of 0.8.
        {"ValLong", "ValLong_MSQ_Flaky", std::cbrt(0.8), "2", 3, 3},
        {"ValLong", "ValLong (RTL)", 1.0, "3", 3, 3},
        // 200/100, 400/200; missing on M3.
        {"ValLong", kHtmlName.c_str(), 2.0, "4", 2, 2},
        // 150/300, 600/300: the square root of 1, the reference's own speed: a tie.
        {"ValInt64", "ValInt64_A", 1.0, "=1", 3, 2},
        {"ValInt64", "ValInt64 (RTL)", 1.0, "=1", 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Function);
        const TPageFunction& function = FunctionOf(ChallengeOf(page, c.Challenge), c.Function);
        EXPECT_NEAR(function.Speed, c.Speed, 1e-12);
        EXPECT_EQ(function.Rank, c.Rank);
        EXPECT_EQ(function.BenchmarkedOn, c.BenchmarkedOn);
        EXPECT_EQ(function.ComparedOn, c.ComparedOn);
    }
    const TPageChallenge& valLong = ChallengeOf(page, "ValLong");
    EXPECT_EQ(valLong.ReferenceName, "ValLong (RTL)");
    // The fastest per machine: ValLong_PVL_Fast on M1 and M2, shared with the reference on M3.
    const TPageFunction& fast = FunctionOf(valLong, "ValLong_PVL_Fast");
    const TPageFunction& reference = FunctionOf(valLong, "ValLong (RTL)");
    EXPECT_TRUE(fast.Cells[0].Fastest && fast.Cells[1].Fastest && fast.Cells[2].Fastest);
    EXPECT_TRUE(!reference.Cells[0].Fastest && !reference.Cells[1].Fastest && reference.Cells[2].Fastest);
    // A failed run is counted apart and left out of the mean, as -c does.
    EXPECT_EQ(fast.Cells[1].Runs, 3u);
    EXPECT_EQ(fast.Cells[1].FailedRuns, 1u);
    EXPECT_DOUBLE_EQ(fast.Cells[1].Mean, 50.0);
    EXPECT_DOUBLE_EQ(fast.Cells[1].Ratio, 0.25);
    EXPECT_NEAR(reference.Cells[0].Spread, 0.1, 1e-12);  // 90 and 110
}

TEST(ResultsPageGatherTest, VerdictsFailuresMissingFunctionsAndUnrankedMachinesAreNamed)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    const TPageChallenge& valLong = ChallengeOf(page, "ValLong");

    const TPageFunction& flaky = FunctionOf(valLong, "ValLong_MSQ_Flaky");
    EXPECT_EQ(flaky.Verdict, TResultsValidation::Failed);
    EXPECT_EQ(flaky.ValidatedOn, 3u);
    // Only the failing machine, with the validator and its first message.
    ASSERT_EQ(flaky.Failures.size(), 1u);
    EXPECT_EQ(flaky.Failures[0],
              "M2 (" + kFixtures +
                  "beta.json): validator 3: Val('12\x01') returned 12\x1b[31m; "
                  "expected Code 3");
    EXPECT_EQ(FunctionOf(valLong, "ValLong_PVL_Fast").Verdict, TResultsValidation::Passed);

    const TPageFunction& html = FunctionOf(valLong, kHtmlName);
    EXPECT_FALSE(html.Cells[2].Present);
    EXPECT_TRUE(HasNote(html.Notes, "missing on M3")) << testing::PrintToString(html.Notes);

    const TPageChallenge& valInt64 = ChallengeOf(page, "ValInt64");
    const TPageFunction& a = FunctionOf(valInt64, "ValInt64_A");
    EXPECT_EQ(a.Verdict, TResultsValidation::Passed);  // not validated on M3 only
    EXPECT_TRUE(std::isnan(a.Cells[2].Ratio));
    EXPECT_EQ(a.Cells[2].Unranked, "the reference ValInt64 (RTL) has no successful run on this machine");
    EXPECT_TRUE(HasNote(a.Notes, "not compared on M3: the reference ValInt64 (RTL) has no successful run"));
    EXPECT_EQ(FunctionOf(valInt64, "ValInt64 (RTL)").Verdict, TResultsValidation::Passed);

    // gamma is an older program with another ValLong version.
    EXPECT_TRUE(HasNote(page.Notes, "program version: \"0.7.2\" on M1, M2; \"0.7.1\" on M3"))
        << testing::PrintToString(page.Notes);
    EXPECT_TRUE(HasNote(valLong.Notes, "challenge's version: \"1.0\" on M1, M2; \"1.1\" on M3"))
        << testing::PrintToString(valLong.Notes);
    EXPECT_TRUE(valInt64.Notes.empty()) << testing::PrintToString(valInt64.Notes);
}

TEST(ResultsPageGatherTest, FiguresOfNewerWritersAreReadWhereTheFileHasThem)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    const TPageChallenge& valLong = ChallengeOf(page, "ValLong");
    const TPageCell& beta = FunctionOf(valLong, "ValLong_PVL_Fast").Cells[1];
    EXPECT_EQ(beta.Extras.Rank, "1");
    EXPECT_DOUBLE_EQ(beta.Extras.IntervalLow, 49.5);
    EXPECT_DOUBLE_EQ(beta.Extras.IntervalHigh, 50.5);
    EXPECT_DOUBLE_EQ(beta.Extras.RatioToReference, 0.25);
    ASSERT_EQ(beta.Extras.Runs.size(), 3u);
    ASSERT_TRUE(beta.Extras.Runs[2].has_value());
    EXPECT_DOUBLE_EQ(beta.Extras.Runs[2]->BusyProcessors, 0.25);
    EXPECT_EQ(beta.Extras.Runs[2]->Migrations, 1);
    EXPECT_EQ(beta.Extras.Runs[2]->PriorityRaised, true);
    // The files without them: nothing.
    const TPageCell& alpha = FunctionOf(valLong, "ValLong_PVL_Fast").Cells[0];
    EXPECT_TRUE(alpha.Extras.Rank.empty());
    EXPECT_TRUE(std::isnan(alpha.Extras.RatioToReference));
    ASSERT_EQ(alpha.Extras.Runs.size(), 2u);
    EXPECT_FALSE(alpha.Extras.Runs[0].has_value());
    EXPECT_EQ(FunctionOf(valLong, "ValLong_MSQ_Flaky").Cells[0].Extended,
              "2 findings in 1 kind over 10000 texts (wrong error position 2)");
}

TEST(ResultsPageGatherTest, TheSameRunTwiceIsOneMachineAndAFileWithoutRunsCountsItsVerdicts)
{
    std::vector<TPageSource> sources = ThreeMachines();
    TPageSource copy = PageSourceFromJson(ReadFile(kFixtures + "alpha.json"), "copy-of-alpha.json");
    sources.push_back(copy);
    // A machine that only validated: ValLong_PVL_Fast failed there.
    std::string validatedOnly = R"({"schema": 1, "generated": "2026-12-04T09:00:00Z",
      "machine": {"cpu": "Delta", "processors": 2, "clockMHz": 1500, "os": "Linux", "compiler": "g++",
                  "compileFlags": "", "programVersion": "0.7.2"},
      "challenges": [{"name": "ValLong", "className": "TZentakChallengeValLong", "version": "1.0",
        "benchmarkCount": 2, "functions": [
          {"name": "ValLong_PVL_Fast", "author": "PVL", "category": "Pascal", "alignment": 0,
           "validation": {"status": "failed", "failedValidator": 1, "messages": ["wrong"]},
           "runs": [], "spread": null}]}]})";
    sources.push_back(PageSourceFromJson(validatedOnly, "delta.json"));
    const TResultsPage page = GatherResultsPage(std::move(sources));
    EXPECT_EQ(page.FileCount, 5u);
    ASSERT_EQ(page.Machines.size(), 4u);
    EXPECT_EQ(page.Sources[3].FileName, "delta.json");
    EXPECT_FALSE(page.Machines[3].Benchmarked);
    EXPECT_TRUE(HasNote(page.Notes, "\"copy-of-alpha.json\" holds the same run as \"" + kFixtures + "alpha.json\""))
        << testing::PrintToString(page.Notes);
    const TPageFunction& fast = FunctionOf(ChallengeOf(page, "ValLong"), "ValLong_PVL_Fast");
    EXPECT_EQ(fast.Verdict, TResultsValidation::Failed);
    EXPECT_EQ(fast.ValidatedOn, 4u);
    // The speed is that of the three benchmarking machines, unchanged.
    EXPECT_NEAR(fast.Speed, 0.5, 1e-12);
    EXPECT_EQ(fast.BenchmarkedOn, 3u);
}

// One rule makes the reference, the ranking's: the challenge's own "(RTL)" routine by the
// reference author. A candidate that only calls itself so is the reference neither in the ranking
// (-rk, -rj) nor on the page.
TEST(ResultsPageGatherTest, ACandidateNamedLikeTheReferenceIsTheReferenceNowhere)
{
    const struct {
        const char* Name;
        const char* Author;
        bool Reference;
    } cases[] = {
        {"Mine (RTL)", "Example Author", false},
        {"ValLong (RTL)", "Example Author", false},
        {"Mine (RTL)", "(RTL function)", false},
        {"ValLong (RTL)", "(RTL function)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " by " + c.Author);
        TResultsReport report =
            MakeReport({{"ValLong", "Argon", {100, 100, 100, 100, 100}}, {"ValLong", c.Name, {50, 50, 50, 50, 50}}});
        TResultsChallenge& challenge = report.Challenges[0];
        challenge.Functions[1].Author = c.Author;
        RankFunctions(challenge);
        ASSERT_TRUE(challenge.Functions[0].Ranking);
        EXPECT_EQ(std::isnan(challenge.Functions[0].Ranking->RatioToReference), !c.Reference);

        const TResultsPage page = GatherResultsPage({PageSourceFromJson(ResultsToJson(report), "one.json")});
        const TPageChallenge& gathered = ChallengeOf(page, "ValLong");
        EXPECT_EQ(gathered.ReferenceName, c.Reference ? c.Name : "");
        EXPECT_EQ(FunctionOf(gathered, c.Name).IsReference, c.Reference);
        if (c.Reference) {
            EXPECT_NEAR(FunctionOf(gathered, "Argon").Speed, 2.0, 1e-12);
        } else {
            EXPECT_TRUE(std::isnan(FunctionOf(gathered, "Argon").Speed));
        }
    }
}

// ---- The HTML ----

TEST(ResultsPageHtmlTest, TextsOfTheFilesAreEscapedAndControlBytesShown)
{
    struct TCase {
        std::string Text;
        std::string Shown;
    };
    const TCase cases[] = {
        {"plain ~ text", "plain ~ text"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\x1b[31m\x7f", "\\x09\\x1B[31m\\x7F"},
        {"M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80", "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\x85", "\\xC2\\x85"},  // a C1 control in UTF-8
        {"\xff\x41", "\\xFFA"},
        {"\xc0\x80", "\\xC0\\x80"},  // overlong
        {"\xe2\x82", "\\xE2\\x82"},  // cut short
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
    };
    for (const TCase& c : cases)
        EXPECT_EQ(VisibleText(c.Text), c.Shown) << testing::PrintToString(c.Text);

    const TResultsPage page = GatherResultsPage(ThreeMachines());
    const std::string html = ResultsPageHtml(page, TPageCharts{{}, "no window module here"}, "2026-12-24T08:00:00Z");
    // The page's own script is its only one.
    EXPECT_EQ(Count(html, "<script"), 1u);
    EXPECT_NE(html.find("<td class=\"name\">&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
    EXPECT_NE(html.find("Mallory &amp; &lt;i&gt;Co&lt;/i&gt;"), std::string::npos);
    // In element text and in an attribute.
    EXPECT_NE(html.find("<td class=\"wrap\">&lt;b&gt;Gamma&lt;/b&gt; &quot;Quoted&quot; CPU, 1000.0 MHz</td>"),
              std::string::npos);
    EXPECT_NE(html.find("title=\"&lt;b&gt;Gamma&lt;/b&gt; &quot;Quoted&quot; CPU, 1000.0 MHz ("), std::string::npos);
    EXPECT_EQ(html.find("<b>Gamma"), std::string::npos);
    EXPECT_NE(html.find("validator 3: Val(&#39;12\\x01&#39;) returned 12\\x1B[31m; expected Code 3"),
              std::string::npos);
}

TEST(ResultsPageHtmlTest, ThePageNamesEveryFunctionAndMachineInItsOrder)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    const std::string html = ResultsPageHtml(page, TPageCharts{{}, "no window module here"}, "2026-12-24T08:00:00Z");
    EXPECT_NE(html.find("<h1>DizEZ results of 3 machines</h1>"), std::string::npos);
    EXPECT_NE(html.find("Made 2026-12-24T08:00:00Z from 3 machines in 3 results files."), std::string::npos);
    for (const char* name : {"ValLong_PVL_Fast", "ValLong_MSQ_Flaky", "ValLong (RTL)", "ValInt64_A", "ValInt64 (RTL)"})
        EXPECT_NE(html.find(std::string("<td class=\"name\">") + name + "</td>"), std::string::npos) << name;
    for (const char* file : {"alpha.json", "beta.json", "gamma.json"})
        EXPECT_NE(html.find(kFixtures + file + "</td>"), std::string::npos) << file;
    // The ranking rows come by rank, their speeds with "." and three decimals.
    const size_t first = html.find("<td class=\"num\" data-sort=\"1\">1</td>");
    const size_t second = html.find("data-sort=\"0.9283177667225558\">0.928</td>");
    const size_t last = html.find("data-sort=\"4\">4</td>");
    EXPECT_TRUE(first < second && second < last && last != std::string::npos) << first << " " << second << " " << last;
    // The order of the parts: ranking, the totals per machine, charts, machines.
    const size_t ranking = html.find("Overall ranking");
    const size_t totals = html.find("Mean total per machine");
    const size_t charts = html.find("<h3>Charts</h3>");
    const size_t machines = html.find("<h2>Machines</h2>");
    EXPECT_TRUE(ranking < totals && totals < charts && charts < machines && machines != std::string::npos);
    EXPECT_NE(html.find("50 \xc2\xb1"
                        "0.0%<span class=\"mark\">fastest</span>"),
              std::string::npos);
    EXPECT_NE(html.find("This page has no charts: no window module here."), std::string::npos);
    EXPECT_EQ(html.find("<svg"), std::string::npos);
}

TEST(ResultsPageHtmlTest, ChartsGoInWithoutTheirPrologAndWithIdsOfTheirOwn)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    TPageCharts charts;
    const std::string svg = "<?xml version=\"1.0\"?>\n<svg><defs><linearGradient id=\"gradient1\"/></defs>"
                            "<rect fill=\"url(#gradient1)\"/><text>&lt;b&gt;</text></svg>\n";
    charts.Svg.assign(page.Challenges.size(), std::vector<std::string>(page.Machines.size()));
    charts.Svg[0][0] = svg;
    charts.Svg[0][1] = svg;
    const std::string html = ResultsPageHtml(page, charts, "2026-12-24T08:00:00Z");
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    EXPECT_EQ(Count(html, "<svg>"), 2u);
    EXPECT_NE(html.find("<linearGradient id=\"c1m1-gradient1\"/></defs><rect fill=\"url(#c1m1-gradient1)\"/>"
                        "<text>&lt;b&gt;</text></svg>"),
              std::string::npos);
    EXPECT_NE(html.find("id=\"c1m2-gradient1\""), std::string::npos);
    // ValInt64 has nothing drawn.
    EXPECT_NE(html.find("No machine has benchmark results of this challenge to draw."), std::string::npos);
}

// ---- The console ----

class ResultsPageConsoleTest : public TModulesTest {
protected:
    TTempFolder Folder{"dizez-page"};
};

TEST_F(ResultsPageConsoleTest, GatheredFilesMakeThePageAndNothingRuns)
{
    const std::string page = Folder / "page.html";
    const TConsoleWalk walk =
        WalkConsole({"-rh", page, kFixtures + "alpha.json", kFixtures + "beta.json", kFixtures + "gamma.json"});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    EXPECT_EQ(walk.Lines, "");
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("from 3 machines in 3 results files"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST_F(ResultsPageConsoleTest, WithoutFilesThePageShowsThisInvocation)
{
    const std::string page = Folder / "page.html";
    const TConsoleWalk walk = WalkConsole({"-rh", page, "-i"});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    // -i after it still ran: the page took no switch for a file.
    EXPECT_NE(walk.Lines.find("ValLong"), std::string::npos);
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("from 1 machine in 1 results file."), std::string::npos);
    EXPECT_NE(html.find("<td class=\"wrap\">this invocation</td>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"name\">ValLong (RTL)</td>"), std::string::npos);
    EXPECT_NE(html.find("unranked: not benchmarked on any machine"), std::string::npos);
}

// Each file is checked as -c checks it, with -c's message; the page is not written.
TEST_F(ResultsPageConsoleTest, BadFilesAreRefusedWithTheMessagesOfCompare)
{
    const std::string good = kFixtures + "alpha.json";
    const std::string bad = Folder / "bad.json";
    const std::string page = Folder / "page.html";
    std::string wrongType = ReadFile(good);
    wrongType.replace(wrongType.find("\"processors\": 8"), 15, "\"processors\": \"8\"");
    std::string otherSchema = ReadFile(good);
    otherSchema.replace(otherSchema.find("\"schema\": 1"), 11, "\"schema\": 2");
    const std::vector<std::pair<const char*, std::string>> files = {
        {"missing", ""},
        {"not JSON", "{\"schema\": 1,"},
        {"other schema", otherSchema},
        {"wrong type", wrongType},
        {"too deep", std::string(100, '[') + std::string(100, ']')},
        {"too large", "{}"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::remove(bad.c_str());
        if (!text.empty())
            WriteFile(bad, text);
        if (std::string(name) == "too large") {
            ASSERT_EQ(truncate(bad.c_str(), static_cast<off_t>(kMaxResultsFileSize) + 1), 0);
        }
        const TConsoleWalk compare = WalkConsole({"-c", good, bad});
        const TConsoleWalk walk = WalkConsole({"-rh", page, good, bad});
        EXPECT_EQ(walk.ExitCode, 1);
        EXPECT_EQ(walk.Errors, compare.Errors);
        EXPECT_NE(walk.Errors.find("\"" + bad + "\""), std::string::npos) << walk.Errors;
        EXPECT_EQ(walk.Errors.find('\n'), walk.Errors.size() - 1) << walk.Errors;
        EXPECT_FALSE(Exists(page));
    }
}

TEST_F(ResultsPageConsoleTest, NewerFiguresOfTheWrongTypeAreRefusedToo)
{
    const std::string bad = Folder / "bad.json";
    const std::string page = Folder / "page.html";
    std::string text = ReadFile(kFixtures + "beta.json");
    text.replace(text.find("\"rank\": \"1\""), 11, "\"rank\": 1");
    WriteFile(bad, text);
    const TConsoleWalk walk = WalkConsole({"-rh", page, bad});
    EXPECT_EQ(walk.ExitCode, 1);
    EXPECT_EQ(walk.Errors,
              "DizEZ: EResultsFileError: Results file \"" + bad +
                  "\" is not a valid results file: challenges[0].functions[1].rank is a number, not "
                  "a string or {\"hex\": string}\n");
    EXPECT_FALSE(Exists(page));
}

TEST_F(ResultsPageConsoleTest, APageNeedsAName)
{
    const TConsoleWalk walk = WalkConsole({"-rh"});
    EXPECT_EQ(walk.ExitCode, 1);
    EXPECT_EQ(walk.Errors, "DizEZ: EResultsFileError: -rh needs the name of the page to write\n");
}

}  // namespace
