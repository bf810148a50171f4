// Failures that leave a handler of the window are shown by the application's error reporting:
// a message box over the active window, titled with the application's display name.
#pragma once

#include <functional>
#include <string>

using TErrorReporter = std::function<void(const std::string& message)>;

// Replaces the message box (nullptr restores it); tests collect the messages instead.
void SetErrorReporter(TErrorReporter reporter);
void ReportError(const std::string& message);

// Runs a handler's body; a failure goes to the error reporting and the window keeps its state.
void Guarded(const std::function<void()>& body);
