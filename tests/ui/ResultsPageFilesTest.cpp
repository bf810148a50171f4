// The results page from the real program: gathered from the machine files of
// tests/fixtures/results-page, or from the benchmarks of the same invocation, with the charts
// that the window module draws; and from a copy of the program that has no module beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/DizEZRuns.h"
#include "support/TempFolder.h"

namespace {

const std::string kFixtures = std::string(ZENTAK_SOURCE_DIR) + "/tests/fixtures/results-page/";

std::string ReadFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What opens a machine's chart on the page (the picture of speed across machines is another SVG).
const std::string kChart = "<div class=\"chart\">";

// The text of the page's charts, one after the other.
std::string ChartsOf(const std::string& html)
{
    std::string charts;
    for (size_t at = html.find(kChart); at != std::string::npos; at = html.find(kChart, at + 1))
        charts += html.substr(at, html.find("</svg>", at) - at);
    return charts;
}

std::vector<std::string> Gathered(const std::string& page)
{
    return {"-rh", page, kFixtures + "alpha.json", kFixtures + "beta.json", kFixtures + "gamma.json"};
}

TEST(ResultsPageFilesTest, GatheredFilesGetTheChartsOfEveryMachineWithTheirTextsEscaped)
{
    TTempFolder folder("dizez-page");
    const std::string page = folder / "page.html";
    const TChildRun run = RunProgram(ZENTAK_DIZEZ, Gathered(page));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string html = ReadFile(page);
    // ValLong on three machines, ValInt64 on three (on gamma without the reference).
    EXPECT_EQ(Count(html, kChart), 6u);
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    EXPECT_EQ(Count(html, "<script"), 1u);
    const std::string charts = ChartsOf(html);
    EXPECT_NE(charts.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(charts.find("&lt;b&gt;Gamma&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(charts.find("<b>"), std::string::npos);
    EXPECT_NE(charts.find("ValLong_MSQ_Flaky"), std::string::npos);
}

TEST(ResultsPageFilesTest, BenchmarksOfThisInvocationMakeAPageOfOneMachine)
{
    TTempFolder folder("dizez-page");
    const std::string page = folder / "page.html";
    const TChildRun run = RunProgram(
        ZENTAK_DIZEZ, {"-j", "2", "-b", "TZentakChallengeValLong", "-b", "TZentakChallengeValLong", "-rh", page});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("from 1 machine in 1 results file."), std::string::npos);
    EXPECT_NE(html.find("<td class=\"wrap\">this invocation</td>"), std::string::npos);
    // The reference is its own measure; ValLong alone was benchmarked and drawn.
    EXPECT_NE(html.find("<td class=\"name\">ValLong (RTL)</td>"), std::string::npos);
    EXPECT_NE(html.find(">1.000</td>"), std::string::npos);
    EXPECT_EQ(Count(html, kChart), 1u);
    EXPECT_NE(html.find("2 runs"), std::string::npos);
}

TEST(ResultsPageFilesTest, AProgramWithoutTheWindowModuleSaysThePageHasNoCharts)
{
    TTempFolder folder("dizez-page");
    const std::string program = folder / "DizEZ";
    std::filesystem::copy_file(ZENTAK_DIZEZ, program);
    const std::string page = folder / "page.html";
    const TChildRun run = RunProgram(program, Gathered(page));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::string html = ReadFile(page);
    EXPECT_EQ(html.find(kChart), std::string::npos);
    EXPECT_EQ(
        Count(html, "This page has no charts: the window module " + folder.Path() + "/libzentak_window.so is missing."),
        2u);
}

}  // namespace
