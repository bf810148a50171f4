/*
 * Builds the modal form that edits a TWindowRunOptions, and lets a replacement answer in its
 * place. EditRunSettings chooses between the two; ExecuteRunSettingsDialog hands the options to
 * the dialog and copies them back only when it was accepted. Inside the dialog, Result changes
 * only once every field has converted. For workers and memory, 0 in the options and an empty field
 * are the same thing, and a placeholder shows the number it resolves to.
 */
#include "ui/RunSettingsDialog.h"

#include <string>
#include <utility>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/EngineSettings.h"
#include "platform/Exceptions.h"
#include "ui/QtText.h"

namespace {

// Shared by the whole program; while it is empty, the real dialog is used.
TRunSettingsExecute ReplacedRunSettingsDialog;

QString NumberText(uint64_t value)
{
    return QString::number(value);
}

// Empty for the default (0).
QString OptionalNumberText(int32_t value)
{
    // Negative values give an empty text too: 0 and -1 both leave the placeholder visible, 4 shows
    // "4".
    return value > 0 ? QString::number(value) : QString();
}

}  // namespace

// The defaults are the engine's own, as the window's requests will get them.
int32_t RunOptionsJobs(const TWindowRunOptions& options)
{
    return InvocationEngineSettings({options.Jobs, options.TimeLimitSeconds, options.MemoryLimitMB}).Jobs;
}

int32_t RunOptionsMemoryLimitMB(const TWindowRunOptions& options)
{
    return InvocationEngineSettings({options.Jobs, options.TimeLimitSeconds, options.MemoryLimitMB}).MemoryLimitMB;
}

TRunSettingsDialog::TRunSettingsDialog(const TWindowRunOptions& options, QWidget* parent)
    : QDialog(parent), Result(options)
{
    setObjectName("RunSettingsDialog");
    setWindowTitle("Run settings");
    setFont(FormFont());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Takes the member pointer by reference, so the new edit is stored in the dialog itself. The
    // buddy makes the caption's "&" letter move the focus to the edit.
    auto field = [&](QLineEdit*& edit, const char* name, const char* caption, const QString& text) {
        edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    field(EditJobs, "EditJobs", "&Workers (-j):", OptionalNumberText(options.Jobs));
    // Shown even when it is 0, since this field has no placeholder and accept() converts its text
    // even if empty.
    field(EditTimeLimit, "EditTimeLimit", "&Time limit per unit in s (-t):", QString::number(options.TimeLimitSeconds));
    field(EditMemoryLimit, "EditMemoryLimit",
          "&Memory limit per worker in MiB (-m):", OptionalNumberText(options.MemoryLimitMB));
    field(EditTextCount, "EditTextCount", "&Generated texts per function (-n):", NumberText(options.TextCount));
    field(EditSeed, "EditSeed", "&Seed (-seed):", NumberText(options.Seed));
    EditJobs->setPlaceholderText(QString::number(DefaultJobCount()));
    // Needs both EditJobs and EditMemoryLimit to exist, as it reads one and writes the other.
    UpdateMemoryPlaceholder();

    LabelError = new QLabel(this);
    LabelError->setObjectName("LabelRunSettingsError");
    LabelError->setWordWrap(true);
    QPalette palette = LabelError->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    LabelError->setPalette(palette);
    LabelError->hide();
    layout->addWidget(LabelError);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("ButtonsRunSettings");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRunSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRunSettingsDialog::reject);
    connect(EditJobs, &QLineEdit::textChanged, this, [this] { UpdateMemoryPlaceholder(); });
}

void TRunSettingsDialog::UpdateMemoryPlaceholder()
{
    // Only the worker count comes from the form; a memory limit held in Result must not pass for
    // the default.
    TWindowRunOptions typed;
    try {
        if (!EditJobs->text().isEmpty())
            typed.Jobs = JobsOptionValue(ToText(EditJobs->text()));
    } catch (const EConvertError&) {
        // The default of the processors until the field holds a number.
    }
    EditMemoryLimit->setPlaceholderText(QString::number(RunOptionsMemoryLimitMB(typed)));
}

void TRunSettingsDialog::accept()
{
    // Work on a copy: if the seed fails, the four values converted before it are dropped as well.
    TWindowRunOptions checked = Result;
    // Set before each conversion, so the handler knows which field failed and never meets a null
    // pointer.
    QLineEdit* current = nullptr;
    try {
        current = EditJobs;
        checked.Jobs = EditJobs->text().isEmpty() ? 0 : JobsOptionValue(ToText(EditJobs->text()));
        current = EditTimeLimit;
        checked.TimeLimitSeconds = TimeLimitOptionValue(ToText(EditTimeLimit->text()));
        current = EditMemoryLimit;
        checked.MemoryLimitMB =
            EditMemoryLimit->text().isEmpty() ? 0 : MemoryLimitOptionValue(ToText(EditMemoryLimit->text()));
        current = EditTextCount;
        checked.TextCount = TextCountOptionValue(ToText(EditTextCount->text()));
        current = EditSeed;
        checked.Seed = SeedOptionValue(ToText(EditSeed->text()));
    } catch (const EConvertError& error) {
        LabelError->setText(FromText(error.Message()));
        LabelError->show();
        current->setFocus();
        current->selectAll();
        // Skipping QDialog::accept() is what keeps the dialog open.
        return;
    }
    // Stored before the dialog closes, so Options() is current when exec() returns.
    Result = checked;
    QDialog::accept();
}

bool ExecuteRunSettingsDialog(QWidget* parent, TWindowRunOptions& options)
{
    TRunSettingsDialog dialog(options, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.Options();
    return true;
}

void SetRunSettingsDialog(TRunSettingsExecute execute)
{
    ReplacedRunSettingsDialog = std::move(execute);
}

bool EditRunSettings(QWidget* parent, TWindowRunOptions& options)
{
    // The replacement gets no parent, and its answer is passed on unchanged.
    if (ReplacedRunSettingsDialog)
        return ReplacedRunSettingsDialog(options);
    return ExecuteRunSettingsDialog(parent, options);
}
