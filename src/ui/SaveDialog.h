// The save dialog of the report-to-file actions, asked in the terms of the report code (a
// "|"-separated filter, a default extension with its dot) and shown as Qt's file dialog.
#pragma once

#include <functional>
#include <string>

class QWidget;

// What the save dialog is asked and, when confirmed, the file name chosen.
struct TSaveDialogRequest {
    std::string Title;
    // Pairs of description and pattern separated by "|".
    std::string Filter;
    std::string FileName;
    // With its leading dot (".csv").
    std::string DefaultExt;
};

// True when the user confirms; the chosen name is then in FileName.
using TSaveDialogExecute = std::function<bool(TSaveDialogRequest& request)>;

// The standard save dialog, modal over parent.
bool ExecuteSaveFileDialog(QWidget* parent, TSaveDialogRequest& request);

// The dialog the window asks: the standard one unless replaced (nullptr restores it). Tests
// put a scripted answer here, since a modal dialog would hold the test.
void SetSaveDialog(TSaveDialogExecute execute);
bool ExecuteSaveDialog(QWidget* parent, TSaveDialogRequest& request);

// The open dialog of "Load candidates...": the chosen file name, or empty when cancelled. It
// too may be replaced (nullptr restores the standard one).
using TOpenDialogExecute = std::function<std::string(const std::string& title, const std::string& filter)>;
void SetOpenDialog(TOpenDialogExecute execute);
std::string ExecuteOpenDialog(QWidget* parent, const std::string& title, const std::string& filter);
