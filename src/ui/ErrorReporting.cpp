/*
 * Turns exceptions thrown in window handlers into text and passes it to one process-wide reporter,
 * or to a message box while that is empty.
 */
#include "ui/ErrorReporting.h"

#include <exception>
#include <utility>

#include <QApplication>
#include <QMessageBox>

#include "platform/Exceptions.h"
#include "ui/QtText.h"

namespace {

TErrorReporter ErrorReporter;

}  // namespace

void SetErrorReporter(TErrorReporter reporter)
{
    ErrorReporter = std::move(reporter);
}

void ReportError(const std::string& message)
{
    if (ErrorReporter) {
        ErrorReporter(message);
        return;
    }
    // Blocks in a nested event loop until the box is dismissed.
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), FromText(message));
}

void Guarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Exception& e) {
        ReportError(e.Message());
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        // Catches thrown values of other types too, because Qt does not support exceptions passing
        // through its signal dispatch.
        ReportError("Unknown failure");
    }
}
