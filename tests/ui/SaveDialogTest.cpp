// The save dialog of the report files: the request in the report code's terms reaches Qt's own
// file dialog, which a timer answers as the user would.
#include "ui/SaveDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include "support/QtApplication.h"
#include "support/TempFolder.h"

namespace {

// Drives a modal save dialog from inside its own event loop and checks both what it showed and
// what came back in the request. AnswerDialog runs the call under test while a timer finds the
// open dialog, copies its state into TShownDialog and lets the test accept or reject it. One test
// calls the Qt dialog directly, the other goes through the replaceable entry point. The
// environment is registered during static initialisation, and Google Test takes ownership of the
// pointer.
[[maybe_unused]] testing::Environment* const ApplicationEnvironment =
    testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

// What the open dialog showed.
struct TShownDialog {
    bool Seen = false;
    QString Title;
    QStringList NameFilters;
    QString DefaultSuffix;
    bool Saves = false;
    QString ProposedName;
};

// Runs ask while a timer answers the first file dialog that opens.
TShownDialog AnswerDialog(const std::function<void()>& ask, const std::function<void(QFileDialog&)>& answer)
{
    TShownDialog shown;
    QTimer timer;
    timer.setInterval(10);
    // ask blocks in the dialog's event loop, so the answer has to come from a timer tick running
    // inside that loop. Ticks that find no modal file dialog return and leave the next one to try.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || shown.Seen)
            return;
        // Set before answer runs, so a tick in a nested event loop cannot answer a second time.
        shown.Seen = true;
        shown.Title = dialog->windowTitle();
        shown.NameFilters = dialog->nameFilters();
        shown.DefaultSuffix = dialog->defaultSuffix();
        shown.Saves = dialog->acceptMode() == QFileDialog::AcceptSave;
        if (!dialog->selectedFiles().isEmpty())
            shown.ProposedName = QFileInfo(dialog->selectedFiles().first()).fileName();
        answer(*dialog);
    });
    timer.start();
    ask();
    timer.stop();
    return shown;
}

// Labels and patterns alternate between bars, semicolons part the patterns, and the extension
// carries its dot; the Qt dialog is expected to show "(*.txt *.csv)" and the suffix "csv" for
// these.
TSaveDialogRequest ReportRequest()
{
    return {"Save report", "Text and CSV files (*.txt; *.csv)|*.txt; *.csv|All files (*.*)|*.*", "BenchReport.csv",
            ".csv"};
}

TEST(SaveDialogTest, AsksQtsFileDialogAndTakesTheChosenName)
{
    const TTempFolder scratch("SaveDialogTest");
    const QString folder = QString::fromStdString(scratch.Path());
    const struct {
        const char* Typed;  // nullptr: the user cancels
        bool Confirmed;
        std::string FileName;
    } cases[] = {
        {"chosen.txt", true, (folder + "/chosen.txt").toStdString()},
        // The default extension is added without a second dot.
        {"chosen", true, (folder + "/chosen.csv").toStdString()},
        {nullptr, false, "BenchReport.csv"},
    };
    for (const auto& c : cases) {
        // A fresh request for each case, since an accepted dialog overwrites FileName with the
        // chosen path.
        TSaveDialogRequest request = ReportRequest();
        bool confirmed = false;
        const TShownDialog shown = AnswerDialog([&] { confirmed = ExecuteSaveFileDialog(nullptr, request); },
                                                [&](QFileDialog& dialog) {
                                                    if (!c.Typed) {
                                                        dialog.reject();
                                                        return;
                                                    }
                                                    // Typed where the focus is, the file name.
                                                    auto* edit = qobject_cast<QLineEdit*>(dialog.focusWidget());
                                                    // The dialog must still be closed here: Seen is
                                                    // already set, so no later tick would answer it and
                                                    // ask would not return.
                                                    if (!edit) {
                                                        ADD_FAILURE() << "no focused file name field";
                                                        dialog.reject();
                                                        return;
                                                    }
                                                    // A full path, so the result does not depend on the
                                                    // directory the dialog shows. "chosen" is expected
                                                    // to come back as chosen.csv in the same folder.
                                                    edit->setText(folder + "/" + c.Typed);
                                                    // The dialog's own accept, as its Save button.
                                                    static_cast<QDialog&>(dialog).accept();
                                                });
        ASSERT_TRUE(shown.Seen);
        EXPECT_EQ(shown.Title.toStdString(), "Save report");
        EXPECT_EQ(shown.NameFilters, (QStringList{"Text and CSV files (*.txt *.csv)", "All files (*.*)"}));
        EXPECT_EQ(shown.DefaultSuffix.toStdString(), "csv");
        EXPECT_TRUE(shown.Saves);
        EXPECT_EQ(shown.ProposedName.toStdString(), "BenchReport.csv");
        EXPECT_EQ(confirmed, c.Confirmed) << (c.Typed ? c.Typed : "cancel");
        EXPECT_EQ(request.FileName, c.FileName);
    }
}

TEST(SaveDialogTest, AReplacedDialogAnswersUntilTheStandardOneIsRestored)
{
    int replacedAsked = 0;
    SetSaveDialog([&](TSaveDialogRequest& request) {
        ++replacedAsked;
        request.FileName = "replaced.csv";
        return true;
    });
    TSaveDialogRequest request = ReportRequest();
    EXPECT_TRUE(ExecuteSaveDialog(nullptr, request));
    EXPECT_EQ(replacedAsked, 1);
    EXPECT_EQ(request.FileName, "replaced.csv");

    // Ends the replacement while replacedAsked, which the lambda holds by reference, is still
    // alive.
    SetSaveDialog(nullptr);
    request = ReportRequest();
    // Starts true, so the false expected below must come from the cancelled call.
    bool confirmed = true;
    const TShownDialog shown = AnswerDialog([&] { confirmed = ExecuteSaveDialog(nullptr, request); },
                                            [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(shown.Seen);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(replacedAsked, 1);
    EXPECT_EQ(request.FileName, "BenchReport.csv");
}

}  // namespace
