/*
 * Opens the main window and runs its event loop, or prints a hint at the console switches and ends
 * with status 1 when no display can be used.
 */
#include "ui/WindowMode.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "ui/MainFormUnit.h"

namespace {

const char* const kNoDisplayMessage = "DizEZ: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY); "
                                      "use the console switches -i, -v, -b, -r or -rv instead\n";

QtMessageHandler PreviousMessageHandler = nullptr;

// A platform plugin that cannot start ends in a fatal message; say what to do instead.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplayMessage, stderr);
        std::fflush(stderr);
        // Ends the process here, since Qt aborts the program once a fatal message's handler
        // returns.
        std::_Exit(1);
    }
    if (PreviousMessageHandler)
        PreviousMessageHandler(type, context, message);
}

bool EnvironmentSet(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value;
}

}  // namespace

int RunMainWindow(int argc, char** argv)
{
    if (!EnvironmentSet("QT_QPA_PLATFORM") && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplayMessage, stderr);
        return 1;
    }
    PreviousMessageHandler = qInstallMessageHandler(StartupMessageHandler);
    QApplication application(argc, argv);
    // The handler covers only the application's construction; a later fatal message isn't about a
    // missing display.
    qInstallMessageHandler(PreviousMessageHandler);
    QApplication::setApplicationDisplayName("Zentak B&V");
    TMainForm form;
    form.show();
    return application.exec();
}
