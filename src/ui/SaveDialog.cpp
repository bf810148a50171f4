/*
 * Asks for file names to save or open, through Qt's file dialog or through a replacement function
 * held in this file's two variables. The Execute functions look for a replacement first and build
 * the Qt dialog only without one. Filters and extensions arrive in the report code's notation and
 * are converted on the way in; file names pass through QFile's encoding in both directions.
 */
#include "ui/SaveDialog.h"

#include <utility>

#include <QFile>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "ui/QtText.h"

namespace {

TSaveDialogExecute ReplacedSaveDialog;
TOpenDialogExecute ReplacedOpenDialog;

// "Desc (*.a; *.b)|*.a; *.b|..." as Qt's name filters.
QStringList QtNameFilters(const std::string& filter)
{
    // "Text (*.txt; *.log)|*.txt; *.log" splits into two parts and comes out as "Text (*.txt
    // *.log)": the description loses its own pattern list, and the patterns are trimmed and joined
    // with spaces, as Qt expects.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Takes the parts in pairs; a last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype open = description.lastIndexOf('(');
        // A description that begins with its only parenthesis is kept whole, as cutting there
        // would leave it empty.
        if (open > 0)
            description = description.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

}  // namespace

bool ExecuteSaveFileDialog(QWidget* parent, TSaveDialogRequest& request)
{
    QFileDialog dialog(parent, FromText(request.Title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.Filter));
    std::string suffix = request.DefaultExt;
    // Qt takes the suffix without its dot, so ".csv" becomes "csv".
    if (!suffix.empty() && suffix[0] == '.')
        suffix.erase(0, 1);
    dialog.setDefaultSuffix(QString::fromStdString(suffix));
    dialog.selectFile(QFile::decodeName(request.FileName.c_str()));
    // On cancel the request keeps the file name it came with.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.FileName = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}

void SetSaveDialog(TSaveDialogExecute execute)
{
    ReplacedSaveDialog = std::move(execute);
}

bool ExecuteSaveDialog(QWidget* parent, TSaveDialogRequest& request)
{
    if (ReplacedSaveDialog)
        return ReplacedSaveDialog(request);
    return ExecuteSaveFileDialog(parent, request);
}

void SetOpenDialog(TOpenDialogExecute execute)
{
    ReplacedOpenDialog = std::move(execute);
}

std::string ExecuteOpenDialog(QWidget* parent, const std::string& title, const std::string& filter)
{
    if (ReplacedOpenDialog)
        return ReplacedOpenDialog(title, filter);
    QFileDialog dialog(parent, FromText(title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtNameFilters(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}
