// The results page from many machines: three hand-made machine files (tests/fixtures/results-page)
// gathered into rankings whose speeds and ranks are worked out by hand below, the page's HTML
// with every outside text escaped, and -rh on the console with its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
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

// The slash at the end lets file names be appended directly. The whole path becomes the source's
// file name, so expected texts below have to include it.
const std::string kFixtures = std::string(ZENTAK_SOURCE_DIR) + "/tests/fixtures/results-page/";
// A function name from the fixtures that would run as a script if the page wrote it unescaped.
const std::string kHtmlName = "<script>alert(1)</script>";

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& name, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next console run reads it.
    std::ofstream(name, std::ios::binary) << text;
}

bool Exists(const std::string& name)
{
    return std::ifstream(name).good();
}

// Counts overlapping matches too, since the search goes on one character after each hit: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The order matters: alpha, beta and gamma become M1, M2 and M3, and cells are indexed in the same
// order.
std::vector<TPageSource> ThreeMachines()
{
    return {ReadPageSource(kFixtures + "alpha.json"), ReadPageSource(kFixtures + "beta.json"),
            ReadPageSource(kFixtures + "gamma.json")};
}

// Returns a reference into the page, so the page must outlive it. A missing name throws, which
// fails the calling test at once instead of letting it go on with a wrong challenge.
const TPageChallenge& ChallengeOf(const TResultsPage& page, const std::string& name)
{
    for (const TPageChallenge& challenge : page.Challenges)
        if (challenge.Name == name)
            return challenge;
    throw std::runtime_error("no challenge " + name);
}

// Works like ChallengeOf: the result lives inside the challenge, and a missing name ends the test.
const TPageFunction& FunctionOf(const TPageChallenge& challenge, const std::string& name)
{
    for (const TPageFunction& function : challenge.Functions)
        if (function.Name == name)
            return function;
    throw std::runtime_error("no function " + name);
}

// Looks for a part of a note, so the tests need not repeat its whole wording.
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
        bool Disqualified;
    };
    // The ranks are those of the functions that passed; the reference is the baseline, unranked.
    const TCase cases[] = {
        // 50/100, 50/200, 100/100: the cube root of 0.125.
        {"ValLong", "ValLong_PVL_Fast", 0.5, "1", 3, 3, false},
        // 80/100, 100/200, 200/100: the cube root of 0.8; it failed on M2, so it has no rank.
        {"ValLong", "ValLong_MSQ_Flaky", std::cbrt(0.8), "", 3, 3, true},
        {"ValLong", "ValLong (RTL)", 1.0, "", 3, 3, false},
        // 200/100, 400/200; missing on M3.
        {"ValLong", kHtmlName.c_str(), 2.0, "2", 2, 2, false},
        // 150/300, 600/300: the square root of 1, the reference's own speed.
        {"ValInt64", "ValInt64_A", 1.0, "1", 3, 2, false},
        {"ValInt64", "ValInt64 (RTL)", 1.0, "", 2, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Function);
        const TPageFunction& function = FunctionOf(ChallengeOf(page, c.Challenge), c.Function);
        EXPECT_NEAR(function.Speed, c.Speed, 1e-12);
        EXPECT_EQ(function.Rank, c.Rank);
        EXPECT_EQ(function.BenchmarkedOn, c.BenchmarkedOn);
        EXPECT_EQ(function.ComparedOn, c.ComparedOn);
        EXPECT_EQ(function.Disqualified, c.Disqualified);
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
    EXPECT_EQ(flaky.Failures[0].Machine, 1u);
    EXPECT_EQ(flaky.Failures[0].Validator, 3);
    EXPECT_EQ(flaky.Failures[0].Message, "Val('12\x01') returned 12\x1b[31m; expected Code 3");
    EXPECT_TRUE(flaky.Disqualified);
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
    // Cells[1] is M2, the fixture that carries the newer figures.
    const TPageCell& beta = FunctionOf(valLong, "ValLong_PVL_Fast").Cells[1];
    EXPECT_EQ(beta.Extras.Rank, "1");
    EXPECT_DOUBLE_EQ(beta.Extras.IntervalLow, 49.5);
    EXPECT_DOUBLE_EQ(beta.Extras.IntervalHigh, 50.5);
    // This figure is read from the file, yet it agrees with the ratio gathered from the totals, 50
    // / 200.
    EXPECT_DOUBLE_EQ(beta.Extras.RatioToReference, 0.25);
    ASSERT_EQ(beta.Extras.Runs.size(), 3u);
    // Each run's figures are optional, so their presence is asserted before they are dereferenced
    // below.
    ASSERT_TRUE(beta.Extras.Runs[2].has_value());
    EXPECT_DOUBLE_EQ(beta.Extras.Runs[2]->BusyProcessors, 0.25);
    EXPECT_EQ(beta.Extras.Runs[2]->Migrations, 1);
    EXPECT_EQ(beta.Extras.Runs[2]->PriorityRaised, true);
    // The files without them: nothing.
    const TPageCell& alpha = FunctionOf(valLong, "ValLong_PVL_Fast").Cells[0];
    // An empty rank and a NaN ratio mean that the file does not give the figure.
    EXPECT_TRUE(alpha.Extras.Rank.empty());
    EXPECT_TRUE(std::isnan(alpha.Extras.RatioToReference));
    // The list still has an entry for each of the two runs, only empty, so a run's index means the
    // same with or without the figures.
    ASSERT_EQ(alpha.Extras.Runs.size(), 2u);
    EXPECT_FALSE(alpha.Extras.Runs[0].has_value());
    EXPECT_EQ(FunctionOf(valLong, "ValLong_MSQ_Flaky").Cells[0].Extended,
              "2 findings in 1 kind over 10000 texts (wrong error position 2)");
}

TEST(ResultsPageGatherTest, TheSameRunTwiceIsOneMachineAndAFileWithoutRunsCountsItsVerdicts)
{
    std::vector<TPageSource> sources = ThreeMachines();
    // Same content under another name: the duplicate has to be recognised by what the file holds,
    // not by what it is called.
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
    // This machine has a failed validation and an empty run list, so it may change verdicts but
    // not speeds.
    sources.push_back(PageSourceFromJson(validatedOnly, "delta.json"));
    const TResultsPage page = GatherResultsPage(std::move(sources));
    // FileCount includes the copy, while Machines does not: five files, four machines.
    EXPECT_EQ(page.FileCount, 5u);
    ASSERT_EQ(page.Machines.size(), 4u);
    // The copy was passed at index 3 but is dropped from the sources, so delta.json moves up to
    // that place and becomes the fourth machine.
    EXPECT_EQ(page.Sources[3].FileName, "delta.json");
    EXPECT_FALSE(page.Machines[3].Benchmarked);
    EXPECT_TRUE(HasNote(page.Notes, "\"copy-of-alpha.json\" holds the same run as \"" + kFixtures + "alpha.json\""))
        << testing::PrintToString(page.Notes);
    const TPageFunction& fast = FunctionOf(ChallengeOf(page, "ValLong"), "ValLong_PVL_Fast");
    // The function passed on the other machines; the failure on a machine without any benchmark
    // still decides the verdict.
    EXPECT_EQ(fast.Verdict, TResultsValidation::Failed);
    // Three fixtures and delta make four; counting the copy of alpha would give five.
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
    EXPECT_NE(html.find("<td class=\"num\" data-sort=\"3\">3</td>\n<td class=\"wrap\">Val(&#39;12\\x01&#39;) "
                        "returned 12\\x1B[31m; expected Code 3</td>"),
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
    // The full path of a file once, in the machines table; elsewhere its name.
    for (const char* file : {"alpha.json", "beta.json", "gamma.json"}) {
        EXPECT_EQ(Count(html, kFixtures + file), 1u) << file;
        EXPECT_NE(html.find(kFixtures + file + "</td>"), std::string::npos) << file;
        EXPECT_NE(html.find(std::string(" (") + file + ")"), std::string::npos) << file;
    }
    // The ranking rows come by speed, the baseline among them without a rank, the speeds with "."
    // and three decimals.
    const size_t first = html.find("<td class=\"num\" data-sort=\"1\">1</td>");
    const size_t baseline = html.find("<td class=\"num\" data-sort=\"1.5\">baseline</td>");
    const size_t last = html.find("<td class=\"num\" data-sort=\"2\">2</td>");
    EXPECT_TRUE(first < baseline && baseline < last && last != std::string::npos)
        << first << " " << baseline << " " << last;
    // The order of the parts: ranking, those that did not pass, the picture, the totals per
    // machine, charts, machines.
    const size_t ranking = html.find("Overall ranking");
    const size_t failed = html.find("<h3>Did not pass</h3>");
    const size_t speed = html.find("<h3>Speed across machines</h3>");
    const size_t totals = html.find("Mean total per machine");
    const size_t charts = html.find("<h3>Charts</h3>");
    const size_t machines = html.find("<h2>Machines</h2>");
    EXPECT_TRUE(ranking < failed && failed < speed && speed < totals && totals < charts && charts < machines &&
                machines != std::string::npos);
    // The failed function is in its own table only, with no rank, before its row of totals.
    EXPECT_GT(html.find("<td class=\"name\">ValLong_MSQ_Flaky</td>"), failed);
    EXPECT_LT(html.find("<td class=\"name\">ValLong_MSQ_Flaky</td>"), speed);
    EXPECT_EQ(html.find("data-sort=\"0.9283177667225558\""), std::string::npos);
    // ValInt64 has no failures.
    EXPECT_NE(html.find("Every function passed where it was validated."), std::string::npos);
    // M1's totals 50, 100, 80 and 200 at three digits.
    EXPECT_NE(html.find("50.0 \xc2\xb1"
                        "0.0%<span class=\"mark\">fastest</span>"),
              std::string::npos);
    EXPECT_NE(html.find("This page has no charts: no window module here."), std::string::npos);
    EXPECT_EQ(html.find("<div class=\"chart\">"), std::string::npos);
}

// A machine's figures are one short line in the ranking, every figure behind it; a disturbed
// run is marked.
TEST(ResultsPageHtmlTest, EachMachineIsOneShortLineWithItsFiguresBehindIt)
{
    std::vector<TPageSource> sources = ThreeMachines();
    std::string beta = ReadFile(kFixtures + "beta.json");
    // The first run of the file, the reference's: a hypervisor took 6 % of the time.
    beta.replace(beta.find("\"stealPercent\": 0.0"), 19, "\"stealPercent\": 6.0");
    sources[1] = PageSourceFromJson(beta, "beta.json");
    const std::string html =
        ResultsPageHtml(GatherResultsPage(std::move(sources)), TPageCharts{{}, "none"}, "2026-12-24T08:00:00Z");
    const size_t fast =
        html.find("<details><summary>M2: rank 1, busy 0.25</summary>M2: rank 1 there; interval "
                  "49.5 to 50.5; ratio to the reference 0.250; noise over 3 runs: busy processors up to "
                  "0.25, steal up to 0.0%, 9 involuntary switches, 3 migrations, priority raised, "
                  "clock 2990 MHz</details>");
    EXPECT_NE(fast, std::string::npos);
    EXPECT_NE(html.find("<details><summary>M2: rank 3, busy 0.25 \xE2\x9A\xA0</summary>M2: rank 3 there; "),
              std::string::npos);
    EXPECT_NE(html.find("steal up to 6.0%, 8 involuntary switches, 2 migrations, priority raised, clock 2990 MHz "
                        "(a run passed the warning&#39;s threshold)</details>"),
              std::string::npos);
}

// The reference stays in the ranking as the baseline although it failed; a failed candidate
// goes to the table of those that did not pass, once per machine, and a function validated
// nowhere stays ranked.
TEST(ResultsPageHtmlTest, AFailedReferenceIsTheBaselineAndFailedCandidatesStandApart)
{
    std::vector<TPageSource> sources;
    for (const char* machine : {"one", "two"}) {
        TResultsReport report = MakeReport({{"ValLong", "ValLong (RTL)", {100, 100}},
                                            {"ValLong", "Broken", {50, 50}},
                                            {"ValLong", "Unchecked", {80, 80}},
                                            {"ValLong", "Good", {120, 120}}},
                                           machine);
        report.Generated = std::string("2026-12-0") + (machine[0] == 'o' ? "1" : "2") + "T00:00:00Z";
        std::vector<TResultsFunction>& functions = report.Challenges[0].Functions;
        functions[0].Author = "(RTL function)";
        for (size_t f = 0; f < 2; ++f) {
            functions[f].Validation = TResultsValidation::Failed;
            functions[f].FailedValidator = 2;
            functions[f].Messages = {std::string("wrong on ") + machine, "second"};
        }
        functions[3].Validation = TResultsValidation::Passed;
        sources.push_back(PageSourceFromJson(ResultsToJson(report), std::string("/far/") + machine + ".json"));
    }
    const TResultsPage page = GatherResultsPage(std::move(sources));
    const TPageChallenge& challenge = ChallengeOf(page, "ValLong");
    EXPECT_FALSE(FunctionOf(challenge, "ValLong (RTL)").Disqualified);
    EXPECT_TRUE(FunctionOf(challenge, "Broken").Disqualified);
    EXPECT_EQ(FunctionOf(challenge, "Unchecked").Rank, "1");
    EXPECT_EQ(FunctionOf(challenge, "Good").Rank, "2");
    EXPECT_EQ(FunctionOf(challenge, "Broken").Rank, "");

    const std::string html = ResultsPageHtml(page, TPageCharts{{}, "none"}, "2026-12-24T08:00:00Z");
    const size_t failed = html.find("<h3>Did not pass</h3>");
    const size_t reference = html.find("<td class=\"name\">ValLong (RTL)<span class=\"small\">the reference: "
                                       "the baseline</span></td>");
    EXPECT_LT(reference, failed);
    EXPECT_NE(html.find("<span class=\"failed\">failed on M1, M2</span>", reference), std::string::npos);
    EXPECT_LT(html.find("<td class=\"name\">Unchecked</td>"), failed);
    EXPECT_NE(html.find("<span class=\"notvalidated\">not validated</span>"), std::string::npos);
    for (const char* machine : {"one", "two"}) {
        SCOPED_TRACE(machine);
        const size_t row = html.find(
            std::string("<td title=\"") + machine + ".json\">M" + (machine[0] == 'o' ? "1" : "2") + "</td>", failed);
        ASSERT_NE(row, std::string::npos);
        EXPECT_NE(html.find(std::string("<td class=\"wrap\">wrong on ") + machine + "</td>", row), std::string::npos);
    }
    EXPECT_EQ(Count(html, "<td class=\"name\">Broken</td>"), 3u);  // twice apart, once among the totals
    EXPECT_EQ(html.find("wrong on one", html.find("<h3>Speed across machines</h3>")), std::string::npos);
    EXPECT_EQ(html.find("second"), std::string::npos);
}

TEST(ResultsPageHtmlTest, ChartsGoInWithoutTheirPrologAndWithIdsOfTheirOwn)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    TPageCharts charts;
    // The sample has what needs care when drawings are put into a page: an XML prolog, an id, a
    // url() that refers to this id, and text that is already escaped.
    const std::string svg = "<?xml version=\"1.0\"?>\n<svg><defs><linearGradient id=\"gradient1\"/></defs>"
                            "<rect fill=\"url(#gradient1)\"/><text>&lt;b&gt;</text></svg>\n";
    // Svg is indexed by challenge, then by machine, and sized to match the page. An empty string
    // means there is no drawing for that pair.
    charts.Svg.assign(page.Challenges.size(), std::vector<std::string>(page.Machines.size()));
    charts.Svg[0][0] = svg;
    // The same drawing goes in twice on purpose: without renaming, both would bring the id
    // gradient1 into one document.
    charts.Svg[0][1] = svg;
    const std::string html = ResultsPageHtml(page, charts, "2026-12-24T08:00:00Z");
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    EXPECT_EQ(Count(html, "<svg>"), 2u);
    // The id and the reference to it must get the same prefix, or the rectangle would lose its
    // gradient. The prefix counts from 1, so Svg[0][0] becomes c1m1. The escaped text must not be
    // escaped a second time.
    EXPECT_NE(html.find("<linearGradient id=\"c1m1-gradient1\"/></defs><rect fill=\"url(#c1m1-gradient1)\"/>"
                        "<text>&lt;b&gt;</text></svg>"),
              std::string::npos);
    EXPECT_NE(html.find("id=\"c1m2-gradient1\""), std::string::npos);
    // ValInt64 has nothing drawn.
    EXPECT_NE(html.find("No machine has benchmark results of this challenge to draw."), std::string::npos);
}

// ---- The picture of speed across machines ----

// The number of the attribute after at: name="12.5".
double AttributeAfter(const std::string& svg, size_t at, const std::string& name)
{
    const size_t place = svg.find(" " + name + "=\"", at);
    if (place == std::string::npos)
        throw std::runtime_error("no " + name);
    return std::stod(svg.substr(place + name.size() + 3));
}

// The shape of machine m's mark in the legend, whose rows are 20 apart at the same x: its element
// with every number taken modulo 20.
std::string ShapeOf(const std::string& svg, size_t machine)
{
    const size_t legend = svg.find("<g class=\"legend\">");
    const size_t group = svg.find("<g class=\"mark m" + std::to_string(machine) + "\">", legend);
    const size_t start = svg.find("</title>", group) + 8;
    // The colour apart: the shape alone must tell the machines apart.
    const std::string shape =
        std::regex_replace(svg.substr(start, svg.find("</g>", start) - start), std::regex("#[0-9a-f]{6}"), "colour");
    std::string normal;
    const std::regex number("-?[0-9]+(\\.[0-9]+)?");
    size_t at = 0;
    for (auto it = std::sregex_iterator(shape.begin(), shape.end(), number); it != std::sregex_iterator(); ++it) {
        normal += shape.substr(at, static_cast<size_t>(it->position()) - at);
        normal += std::to_string(std::fmod(std::stod(it->str()) + 1000.0, 20.0));
        at = static_cast<size_t>(it->position() + it->length());
    }
    return normal + shape.substr(at);
}

TEST(ResultsPageSpeedPictureTest, ARowPerFunctionAMarkPerMachineAndTheMeanAsABarFromOne)
{
    const TResultsPage page = GatherResultsPage(ThreeMachines());
    const std::string svg = SpeedAcrossMachinesSvg(page, 0);  // ValLong
    ASSERT_EQ(svg.rfind("<svg class=\"speed\"", 0), 0u) << svg.substr(0, 80);
    // The four functions with a speed; Flaky last, as one that did not pass.
    EXPECT_EQ(Count(svg, "<g class=\"row\">"), 4u);
    const size_t fast = svg.find(">ValLong_PVL_Fast</text>");
    const size_t reference = svg.find(">ValLong (RTL) (reference)</text>");
    const size_t html = svg.find(">&lt;script&gt;alert(1)&lt;/script&gt;</text>");
    const size_t flaky = svg.find(">ValLong_MSQ_Flaky (did not pass)</text>");
    EXPECT_TRUE(fast < reference && reference < html && html < flaky && flaky != std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    // A mark per machine with a ratio (the HTML-laden one is missing on M3), and three in the
    // legend.
    EXPECT_EQ(Count(svg, "<g class=\"mark m1\">"), 5u);
    EXPECT_EQ(Count(svg, "<g class=\"mark m2\">"), 5u);
    EXPECT_EQ(Count(svg, "<g class=\"mark m3\">"), 4u);
    EXPECT_EQ(Count(svg, "<g class=\"legend-item\">"), 3u);
    EXPECT_NE(svg.find("M3: &lt;b&gt;Gamma&lt;/b&gt; &quot;Quoted&quot; CPU, 1000.0 MHz (gamma.json)</text>"),
              std::string::npos);
    EXPECT_EQ(svg.find(kFixtures), std::string::npos);
    // The axis: 1 marked once; Fast's ratios 0.5, 0.25 and 1 and its mean 0.5 on a logarithmic
    // scale: the bar from the mean to 1, 0.25 as far left of 0.5 as 0.5 is of 1.
    EXPECT_EQ(Count(svg, "class=\"one\""), 1u);
    EXPECT_NE(svg.find(">1 = reference</text>"), std::string::npos);
    const double one = AttributeAfter(svg, svg.find("class=\"one\""), "x1");
    const double barLeft = AttributeAfter(svg, svg.find("class=\"mean\"", fast), "x");
    const double barWidth = AttributeAfter(svg, svg.find("class=\"mean\"", fast), "width");
    EXPECT_NEAR(barLeft + barWidth, one, 0.2);
    const double m1 = AttributeAfter(svg, svg.find("<g class=\"mark m1\">", fast), "cx");
    EXPECT_NEAR(m1, barLeft, 0.2);  // 0.5 on M1
    EXPECT_NEAR(one - m1, barWidth, 0.2);
    const double m2 = AttributeAfter(svg, svg.find("<g class=\"mark m2\">", fast), "x") + 5.0;  // a square
    EXPECT_NEAR(m1 - m2, one - m1, 0.3);  // 0.25 on M2
    EXPECT_NE(svg.find("<title>M2: 0.250</title>", fast), std::string::npos);
    // Every machine has the reference here: no note.
    EXPECT_EQ(svg.find("class=\"note\""), std::string::npos);

    // ValInt64 has no run of its reference on M3: named under the picture, nothing drawn there.
    const std::string int64 = SpeedAcrossMachinesSvg(page, 1);
    EXPECT_EQ(Count(int64, "<g class=\"row\">"), 2u);
    EXPECT_EQ(Count(int64, "<g class=\"mark m3\">"), 1u);  // the legend's
    EXPECT_NE(int64.find("<text class=\"note\" x=\"10\" y=\""), std::string::npos);
    EXPECT_NE(int64.find(">Not drawn for M3: no successful run of the reference ValInt64 (RTL) there.</text>"),
              std::string::npos);

    // The page holds both, inline.
    const std::string page_html = ResultsPageHtml(page, TPageCharts{{}, "none"}, "2026-12-24T08:00:00Z");
    EXPECT_EQ(Count(page_html, "<div class=\"wide speed\">\n<svg class=\"speed\""), 2u);
}

// Eight machines by shape, each its own; from the ninth on a label beside the mark.
TEST(ResultsPageSpeedPictureTest, EightMachinesByShapeAndMoreByLabel)
{
    std::vector<TPageSource> sources;
    for (int m = 1; m <= 10; ++m) {
        TResultsReport report =
            MakeReport({{"ValLong", "ValLong (RTL)", {100, 100}}, {"ValLong", "Argon", {50.0 + m, 50.0 + m}}});
        report.Challenges[0].Functions[0].Author = "(RTL function)";
        report.Generated = "2026-12-" + std::to_string(10 + m) + "T00:00:00Z";
        sources.push_back(PageSourceFromJson(ResultsToJson(report), "m" + std::to_string(m) + ".json"));
    }
    const std::string svg = SpeedAcrossMachinesSvg(GatherResultsPage(std::move(sources)), 0);
    std::vector<std::string> shapes;
    for (size_t m = 1; m <= kSvgMachineShapes; ++m) {
        SCOPED_TRACE(m);
        const std::string shape = ShapeOf(svg, m);
        EXPECT_EQ(std::count(shapes.begin(), shapes.end(), shape), 0) << shape;
        shapes.push_back(shape);
        const size_t group = svg.find("<g class=\"mark m" + std::to_string(m) + "\">");
        EXPECT_EQ(svg.substr(group, svg.find("</g>", group) - group).find("<text"), std::string::npos);
    }
    for (int m = 9; m <= 10; ++m) {
        const std::string label = "M" + std::to_string(m);
        const size_t group = svg.find("<g class=\"mark m" + std::to_string(m) + "\">");
        ASSERT_NE(group, std::string::npos) << label;
        EXPECT_NE(svg.substr(group, svg.find("</g>", group) - group).find(">" + label + "</text>"), std::string::npos)
            << label;
    }
    EXPECT_EQ(Count(svg, "<g class=\"legend-item\">"), 10u);
}

// Without the reference there is no ratio, and no picture.
TEST(ResultsPageSpeedPictureTest, NoPictureWithoutARatio)
{
    const TResultsReport report = MakeReport({{"ValLong", "Argon", {100, 100}}});
    const TResultsPage page = GatherResultsPage({PageSourceFromJson(ResultsToJson(report), "one.json")});
    EXPECT_EQ(SpeedAcrossMachinesSvg(page, 0), "");
    EXPECT_NE(ResultsPageHtml(page, TPageCharts{{}, "none"}, "now").find("No function has a ratio to the reference"),
              std::string::npos);
}

// ---- The console ----

class ResultsPageConsoleTest : public TModulesTest {
protected:
    // GoogleTest builds a new fixture object for each test, so no test finds a page left by
    // another.
    TTempFolder Folder{"dizez-page"};
};

TEST_F(ResultsPageConsoleTest, GatheredFilesMakeThePageAndNothingRuns)
{
    const std::string page = Folder / "page.html";
    const TConsoleWalk walk =
        WalkConsole({"-rh", page, kFixtures + "alpha.json", kFixtures + "beta.json", kFixtures + "gamma.json"});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    // With files given, the page is the only result and the console stays silent.
    EXPECT_EQ(walk.Lines, "");
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("from 3 machines in 3 results files"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST_F(ResultsPageConsoleTest, WithoutFilesThePageShowsThisInvocation)
{
    const std::string page = Folder / "page.html";
    // The argument after the page name is a switch, so no results files are given and the page has
    // to be made from this run itself.
    const TConsoleWalk walk = WalkConsole({"-rh", page, "-i"});
    EXPECT_EQ(walk.ExitCode, 0) << walk.Errors;
    // -i after it still ran: the page took no switch for a file.
    EXPECT_NE(walk.Lines.find("ValLong"), std::string::npos);
    const std::string html = ReadFile(page);
    // One machine and one file take the singular.
    EXPECT_NE(html.find("from 1 machine in 1 results file."), std::string::npos);
    EXPECT_NE(html.find("<td class=\"wrap\">this invocation</td>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"name\">ValLong (RTL)</td>"), std::string::npos);
    // -i alone benchmarks nothing, so the functions are listed without a rank.
    EXPECT_NE(html.find("unranked: not benchmarked on any machine"), std::string::npos);
}

// Each file is checked as -c checks it, with -c's message; the page is not written.
TEST_F(ResultsPageConsoleTest, BadFilesAreRefusedWithTheMessagesOfCompare)
{
    const std::string good = kFixtures + "alpha.json";
    const std::string bad = Folder / "bad.json";
    const std::string page = Folder / "page.html";
    std::string wrongType = ReadFile(good);
    // The count 15 is the length of the text that is replaced. If the fixture no longer held that
    // text, find would give npos and replace would throw, so the case cannot pass on an unchanged
    // file.
    wrongType.replace(wrongType.find("\"processors\": 8"), 15, "\"processors\": \"8\"");
    std::string otherSchema = ReadFile(good);
    otherSchema.replace(otherSchema.find("\"schema\": 1"), 11, "\"schema\": 2");
    // An empty text means that no file is written at all. The deep case nests 100 arrays, and the
    // large one is grown further below.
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
        // The file of the previous case has to go first, or "missing" would depend on its place in
        // the list.
        std::remove(bad.c_str());
        if (!text.empty())
            WriteFile(bad, text);
        if (std::string(name) == "too large") {
            // Extends the file to one byte over the limit without writing that much text; the
            // added part reads as zero bytes.
            ASSERT_EQ(truncate(bad.c_str(), static_cast<off_t>(kMaxResultsFileSize) + 1), 0);
        }
        // Running -c on the same bad file gives the expected message, so the two switches cannot
        // drift apart unnoticed.
        const TConsoleWalk compare = WalkConsole({"-c", good, bad});
        // The good file comes first: one bad file refuses the whole page, even after another was
        // accepted.
        const TConsoleWalk walk = WalkConsole({"-rh", page, good, bad});
        EXPECT_EQ(walk.ExitCode, 1);
        EXPECT_EQ(walk.Errors, compare.Errors);
        EXPECT_NE(walk.Errors.find("\"" + bad + "\""), std::string::npos) << walk.Errors;
        // The first line break is also the last character, so the message is exactly one line.
        EXPECT_EQ(walk.Errors.find('\n'), walk.Errors.size() - 1) << walk.Errors;
        // All cases share this page name, so a page written by one of them would also fail those
        // after it.
        EXPECT_FALSE(Exists(page));
    }
}

TEST_F(ResultsPageConsoleTest, NewerFiguresOfTheWrongTypeAreRefusedToo)
{
    const std::string bad = Folder / "bad.json";
    const std::string page = Folder / "page.html";
    std::string text = ReadFile(kFixtures + "beta.json");
    // Turns the first rank in the file from a string into a number. The 11 is the length of the
    // replaced text.
    text.replace(text.find("\"rank\": \"1\""), 11, "\"rank\": 1");
    WriteFile(bad, text);
    const TConsoleWalk walk = WalkConsole({"-rh", page, bad});
    EXPECT_EQ(walk.ExitCode, 1);
    // The message gives the path to the wrong value, with indexes counted from 0, and the type
    // found there.
    EXPECT_EQ(walk.Errors,
              "DizEZ: EResultsFileError: Results file \"" + bad +
                  "\" is not a valid results file: challenges[0].functions[1].rank is a number, not "
                  "a string or {\"hex\": string}\n");
    EXPECT_FALSE(Exists(page));
}

TEST_F(ResultsPageConsoleTest, APageNeedsAName)
{
    // -rh is the last argument here, so there is nothing to take as the page's name.
    const TConsoleWalk walk = WalkConsole({"-rh"});
    EXPECT_EQ(walk.ExitCode, 1);
    EXPECT_EQ(walk.Errors, "DizEZ: EResultsFileError: -rh needs the name of the page to write\n");
}

}  // namespace
