// The window's run settings: how many workers, their time and memory limits, and the count and
// seed of an extended validation, as the console's -j, -t, -m, -n and -seed give them. A small
// modal dialog edits them and checks every field by the console's own rules and messages.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

#include "ui/RunController.h"

class QLabel;
class QLineEdit;

// The workers and the memory limit per worker that the options stand for, defaults resolved.
int32_t RunOptionsJobs(const TWindowRunOptions& options);
int32_t RunOptionsMemoryLimitMB(const TWindowRunOptions& options);

// One line edit per option, labelled with its console switch; an empty Workers or Memory field
// means the default, which the field shows as its placeholder. OK checks the fields in order:
// the first one the console would refuse gets the console's message under the fields and the
// focus, and the dialog stays open.
class TRunSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TRunSettingsDialog(const TWindowRunOptions& options, QWidget* parent = nullptr);

    // The fields' values once the dialog was accepted; until then the options it was given.
    const TWindowRunOptions& Options() const { return Result; }

    void accept() override;

private:
    // The memory default follows the number of workers typed so far.
    void UpdateMemoryPlaceholder();

    TWindowRunOptions Result;
    QLineEdit* EditJobs = nullptr;
    QLineEdit* EditTimeLimit = nullptr;
    QLineEdit* EditMemoryLimit = nullptr;
    QLineEdit* EditTextCount = nullptr;
    QLineEdit* EditSeed = nullptr;
    QLabel* LabelError = nullptr;
};

// True when the user confirmed; the options are then the new ones, else they are untouched.
using TRunSettingsExecute = std::function<bool(TWindowRunOptions& options)>;

// The dialog itself, modal over parent.
bool ExecuteRunSettingsDialog(QWidget* parent, TWindowRunOptions& options);
// The dialog the window asks: the real one unless replaced (nullptr restores it). Tests put a
// scripted answer here, since a modal dialog would hold the test.
void SetRunSettingsDialog(TRunSettingsExecute execute);
bool EditRunSettings(QWidget* parent, TWindowRunOptions& options);
