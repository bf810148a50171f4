// The console's -rh command: one HTML page of results, from this invocation or from results
// files of many machines, with the charts drawn by the window module when there is one.
#include "console/ResultsPageFiles.h"

#include <ctime>

#include "console/WindowModuleLoader.h"
#include "console/ZentakConsoleUnit.h"
#include "framework/BenchmarkChartContent.h"
#include "framework/ResultsReportBuilder.h"
#include "platform/AtomicFileSave.h"
#include "platform/Exceptions.h"

namespace {

// A text of a results file as a chart shows it: the page's visible form, in the 8-bit texts the
// chart draws (Latin-1), with characters beyond Latin-1 as the \xNN of their bytes.
std::string ChartText(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const std::string visible = VisibleText(text);
    std::string shown;
    for (size_t i = 0; i < visible.size();) {
        const auto c = static_cast<unsigned char>(visible[i]);
        if (c < 0x80) {
            shown += visible[i++];
            continue;
        }
        // VisibleText left only well-formed sequences.
        const size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (length == 2) {
            shown += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(visible[i + 1]) & 0x3F));
        } else {
            for (size_t k = 0; k < length; ++k) {
                const auto byte = static_cast<unsigned char>(visible[i + k]);
                shown += "\\x";
                shown += kDigits[byte >> 4];
                shown += kDigits[byte & 0xF];
            }
        }
        i += length;
    }
    return shown;
}

}  // namespace

TPageCharts DrawPageCharts(const TResultsPage& page, const TChartSvgRenderer& render)
{
    TPageCharts charts;
    if (!render) {
        charts.Missing = WindowModuleMissing();
        if (!charts.Missing.empty())
            return charts;
    }
    // Every chart in one go: one Qt application for all of them.
    std::vector<TChartContent> contents;
    std::vector<std::pair<size_t, size_t>> places;
    for (size_t c = 0; c < page.Challenges.size(); ++c) {
        for (size_t m = 0; m < page.Machines.size(); ++m) {
            const std::optional<size_t> at = page.Challenges[c].PerMachine[m];
            if (!at)
                continue;
            const TResultsReport& report = page.Sources[m].Report;
            const TResultsChallenge& challenge = report.Challenges[*at];
            TChartContent content =
                ChartContentOfResults(challenge,
                                      "CPU: " + ChartText(report.Machine.CPU) + "   Generated on: " + report.Generated +
                                          "   DizEZ " + ChartText(report.Machine.ProgramVersion),
                                      ChartText);
            if (content.Bars.empty())
                continue;
            contents.push_back(std::move(content));
            places.emplace_back(c, m);
        }
    }
    charts.Svg.assign(page.Challenges.size(), std::vector<std::string>(page.Machines.size()));
    if (contents.empty())
        return charts;
    std::vector<std::string> svgs;
    try {
        if (render) {
            svgs = render(contents);
        } else {
            auto entry = reinterpret_cast<TRenderChartSvgsEntry>(WindowModuleEntry(kRenderChartSvgsEntry));
            entry(&contents, &svgs);
        }
    } catch (const EOSError& e) {
        // A module that is there but cannot be loaded costs the charts, not the page.
        charts.Missing = e.Message();
        return charts;
    }
    for (size_t i = 0; i < places.size() && i < svgs.size(); ++i)
        charts.Svg[places[i].first][places[i].second] = std::move(svgs[i]);
    return charts;
}

void WriteResultsPage(const std::string& fileName, std::vector<TPageSource> sources, const TChartSvgRenderer& render)
{
    const TResultsPage page = GatherResultsPage(std::move(sources));
    const std::string html = ResultsPageHtml(page, DrawPageCharts(page, render), FormatUtcMoment(std::time(nullptr)));
    SaveFileAtomically(fileName, html.data(), html.size());
}

void WriteInvocationResultsPage(const std::string& fileName, TZentakChallengeManager& manager,
                                const TChartSvgRenderer& render)
{
    std::vector<TPageSource> sources;
    sources.push_back(PageSourceFromJson(ResultsJsonOf(manager), kThisInvocation));
    WriteResultsPage(fileName, std::move(sources), render);
}

// ---- The console command ----

void TZentakConsoleModeApplication::ResultsPageCommand(const std::string& fileName)
{
    if (fileName.empty())
        throw EResultsFileError("-rh needs the name of the page to write");
    std::vector<std::string> files;
    for (std::string next = NextArgument(); !next.empty(); next = NextArgument())
        files.push_back(std::move(next));
    if (files.empty()) {
        WriteInvocationResultsPage(fileName, *Manager);
        return;
    }
    // Every file is read and checked before the page is made.
    std::vector<TPageSource> sources;
    for (const std::string& file : files)
        sources.push_back(ReadPageSource(file));
    WriteResultsPage(fileName, std::move(sources));
}
