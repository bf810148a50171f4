// The main window's benchmark report: in a report window, on the clipboard or in a file of
// separated values; and the session's results file and results page, as the console saves them.
#include "ui/MainFormUnit.h"

#include <QClipboard>
#include <QGuiApplication>

#include "console/ResultsPageFiles.h"
#include "framework/ResultsReportBuilder.h"
#include "platform/FormatSettings.h"
#include "reports/ReportWriterUnit.h"
#include "ui/ChartFileMode.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/ReportFormUnit.h"
#include "ui/SaveDialog.h"

namespace {

// Captions and patterns alternate between the bars; semicolons separate the wildcards of one
// pattern.
const char* const kSaveDialogFilter = "Text and CSV files (*.txt; *.csv)|*.txt; *.csv|All files (*.*)|*.*";

}  // namespace

void TMainForm::ShowReport(const TZentakChallengeArray& challenges)
{
    // Nobody owns the window: it frees itself when closed.
    auto form = std::make_unique<TReportForm>();
    TReportWriterTextPlain writer;
    Manager->WriteReport(challenges, writer, rkBenchmark);
    form->SetReportText(writer.GetText());
    form->show();
    // Given up last: if writing the report or showing the form throws, the smart pointer still
    // destroys the form.
    form.release();
}

void TMainForm::CopyReport(const TZentakChallengeArray& challenges)
{
    TReportWriterTextPlain writer;
    Manager->WriteReport(challenges, writer, rkBenchmark);
    QGuiApplication::clipboard()->setText(FromText(writer.GetText()));
}

void TMainForm::SaveReportToFile(const std::string& separator, bool quote, const std::string& extension)
{
    // Each challenge with results puts its name in front, so the last one leads: results in A and
    // then B propose B_A_BenchReport.csv. With no results at all the name stays BenchReport.
    std::string name = "BenchReport";
    for (TZentakChallenge* c : GetChallenges())
        if (Manager->HasResults(c))
            name = c->GetName() + "_" + name;
    // The extension arrives without its dot, which is added here for both the proposed name and
    // the default extension.
    TSaveDialogRequest request{"Save report", kSaveDialogFilter, name + "." + extension, "." + extension};
    if (!ExecuteSaveDialog(this, request))
        return;
    TReportWriterTextSeparated writer(separator, quote);
    // Written after the dialog, so a cancel costs no report. It is given the whole list of
    // challenges, not just those in the file name.
    Manager->WriteReport(GetChallenges(), writer, rkBenchmark);
    writer.SaveToFile(request.FileName);
}

void TMainForm::ButtonReportShowClick()
{
    // Without a current challenge the click does nothing, and no empty report window opens.
    Guarded([this] {
        if (TZentakChallenge* C = CurrentChallenge())
            ShowReport({C});
    });
}

void TMainForm::ButtonReportCopyClick()
{
    Guarded([this] {
        if (TZentakChallenge* C = CurrentChallenge())
            CopyReport({C});
    });
}

void TMainForm::MenuItemReportClick()
{
    Guarded([this] { ShowReport(GetChallenges()); });
}

void TMainForm::MenuItemReportClipboardClick()
{
    Guarded([this] { CopyReport(GetChallenges()); });
}

void TMainForm::MenuItemReportFileCSVClick()
{
    // The separator follows the format settings instead of being a fixed comma. The string
    // constructor repeats that one character once; fields are written with quoting on.
    Guarded([this] { SaveReportToFile(std::string(1, FormatSettings().ListSeparator), true, "csv"); });
}

void TMainForm::MenuItemReportFileTabSeparatedClick()
{
    // Same path as the CSV report, with a tab between fields and quoting off.
    Guarded([this] { SaveReportToFile("\t", false, "txt"); });
}

void TMainForm::MenuItemSaveResultsJsonClick()
{
    // The dialog fills in request.FileName, so the save must come after it and happens only when
    // it was confirmed.
    Guarded([this] {
        TSaveDialogRequest request{"Save results", "JSON (*.json)|*.json", "DizEZ_Results.json", ".json"};
        if (ExecuteSaveDialog(this, request))
            SaveResultsJson(request.FileName, *Manager);
    });
}

void TMainForm::MenuItemSaveResultsPageClick()
{
    Guarded([this] {
        TSaveDialogRequest request{"Save results page", "HTML (*.html)|*.html", "DizEZ_Results.html", ".html"};
        // The window is the module that draws the console's charts: it draws them in its own
        // application.
        if (ExecuteSaveDialog(this, request))
            WriteInvocationResultsPage(request.FileName, *Manager, &RenderChartSvgsOffscreen);
    });
}
