#include "ui/ChartFileMode.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "platform/Cleanup.h"
#include "ui/BenchmarkChartUnit.h"

namespace {

// A server without a display, runtime folder or fonts configured makes Qt talk about them;
// the file comes out all the same, so only a real error is passed on.
void QuietMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "DizEZ: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

}  // namespace

namespace {

// Runs draw inside a Qt application on the offscreen platform, with Qt's chatter silenced and
// the process locale kept.
template <class TDraw>
void DrawOffscreen(const TDraw& draw)
{
    const QtMessageHandler previous = qInstallMessageHandler(QuietMessageHandler);
    // Qt sets the locale from the environment when the application starts; the reports after
    // this command keep the one they had.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    const std::string savedLocale = locale ? locale : "C";
    const ScopeExit restore([&] {
        std::setlocale(LC_ALL, savedLocale.c_str());
        qInstallMessageHandler(previous);
    });

    // The platform is the program's choice, whatever the environment names: the argument wins
    // over QT_QPA_PLATFORM. The application takes the switch out of the list, so the list is
    // made anew for every application, and outlives it.
    char name[] = "DizEZ";
    char platformSwitch[] = "-platform";
    char platform[] = "offscreen";
    char* arguments[] = {name, platformSwitch, platform, nullptr};
    int count = 3;
    std::unique_ptr<QApplication> application;
    // The window's own process (a test) already has its application.
    if (!QCoreApplication::instance())
        application = std::make_unique<QApplication>(count, arguments);
    draw();
}

}  // namespace

void WriteChartFileOffscreen(const std::string& fileName, TZentakChallengeManager& manager)
{
    DrawOffscreen([&] { SaveChartImage(fileName, CollectAllChartContents(manager, ChartFooter())); });
}

std::vector<std::string> RenderChartSvgsOffscreen(const std::vector<TChartContent>& contents)
{
    std::vector<std::string> svgs;
    DrawOffscreen([&] {
        for (const TChartContent& content : contents) {
            const QByteArray bytes = RenderChartImage({content}, cfSVG);
            svgs.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
    });
    return svgs;
}
