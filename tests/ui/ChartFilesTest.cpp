// The console's chart files from the real program, started as a user on a server would start
// it: no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM and no XDG_RUNTIME_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "console/StartupUnit.h"
#include "framework/ZentakChallengeUnit.h"
#include "support/QtApplication.h"
#include "ui/BenchmarkChartUnit.h"

namespace {

// The real routines' names, for what the files must hold.
[[maybe_unused]] testing::Environment* const ChartFilesEnvironment =
    testing::AddGlobalTestEnvironment(new TQtModulesEnvironment);

// ExitCode stays -1 unless the program ended by itself, so a crash or a timeout can never match
// the 0 or 1 that the tests expect.
struct TRun {
    int ExitCode = -1;
    std::string Output;
    std::string Errors;
};

// Starts the program at ZENTAK_DIZEZ, waits for its end and collects both output streams. The
// display variables are removed first and extraEnvironment is applied afterwards, so a test can
// put one of them back on purpose.
TRun RunDizEZ(const QStringList& arguments, const QStringList& extraEnvironment = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(name);
    // The split is at the first '=' only: "QT_QPA_PLATFORM=xcb" gives the name QT_QPA_PLATFORM and
    // the value xcb, and a value may itself contain '='.
    for (const QString& setting : extraEnvironment)
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ZENTAK_DIZEZ, arguments);
    TRun run;
    // The limit is in milliseconds, so five minutes. A program that cannot be started also ends up
    // here. After kill() the second wait lets the process really end before the QProcess object is
    // destroyed.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "DizEZ did not finish";
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = process.readAllStandardOutput().toStdString();
    run.Errors = process.readAllStandardError().toStdString();
    return run;
}

// Joins all character data of the file, without tags or attributes and with nothing between
// neighbouring elements. wellFormed becomes false when the file cannot be opened or the XML has an
// error.
QString SvgText(const QString& fileName, bool& wellFormed)
{
    QFile file(fileName);
    wellFormed = file.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&file);
    QString text;
    // atEnd() also turns true on a parse error, so the loop ends on broken XML and hasError() has
    // to be asked afterwards.
    while (wellFormed && !reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    wellFormed = wellFormed && !reader.hasError();
    return text;
}

// Each test gets a new fixture and so an empty folder of its own, which is removed together with
// the fixture. This is what lets the tests compare the complete list of files.
class ChartFilesTest : public testing::Test {
protected:
    QString File(const char* name) const { return Folder.path() + "/" + name; }
    QTemporaryDir Folder;
};

TEST_F(ChartFilesTest, PngAndSvgOfTwoRunsWithoutAnyDisplay)
{
    ASSERT_TRUE(Folder.isValid());
    // The same challenge is named twice to get two runs, and both image formats are asked for in
    // one call.
    const TRun run = RunDizEZ({"-b", "TZentakChallengeValLong", "-b", "TZentakChallengeValLong", "-p",
                               File("bench.png"), "-p", File("bench.svg")});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // Not a word about displays, platforms or runtime folders.
    EXPECT_EQ(run.Errors, "");

    // The test counts on ValLong being the first registered challenge; its functions supply the
    // expected number of bars and the names to look for.
    const TZentakChallenge* valLong = GetChallenges()[0];
    TChartContent content;
    // The bars stay at their defaults: the expected image height is computed from a content that
    // has only the right number of bars.
    content.Bars.resize(static_cast<size_t>(valLong->FunctionCount()));
    QImage image;
    ASSERT_TRUE(image.load(File("bench.png"), "PNG"));
    EXPECT_EQ(image.size(), QSize(kChartImageWidth, ChartImageHeight(content)));

    bool wellFormed = false;
    const QString text = SvgText(File("bench.svg"), wellFormed);
    EXPECT_TRUE(wellFormed);
    for (int32_t i = 0; i < valLong->FunctionCount(); ++i)
        EXPECT_TRUE(text.contains(QString::fromStdString(valLong->GetFunctions(i)->Name)))
            << valLong->GetFunctions(i)->Name;
    EXPECT_TRUE(text.contains("ValLong (v "));
    EXPECT_TRUE(text.contains("CPU: "));
    // Only the challenge that was benchmarked.
    EXPECT_FALSE(text.contains("ValInt64"));
    // Nothing is left beside the files.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"bench.png", "bench.svg"}));
}

// A platform named in the environment that cannot start here does not stop the drawing.
TEST_F(ChartFilesTest, TheProgramChoosesTheOffscreenPlatformItself)
{
    ASSERT_TRUE(Folder.isValid());
    // RunDizEZ has removed QT_QPA_PLATFORM before this setting puts it back, so xcb is what the
    // program really finds in its environment.
    const TRun run = RunDizEZ({"-b", "TZentakChallengeValLong", "-p", File("xcb.png")}, {"QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    EXPECT_TRUE(QImage(File("xcb.png"), "PNG").width() == kChartImageWidth);
}

// Every refusal comes before the benchmark before it has run: one line, exit code 1.
TEST_F(ChartFilesTest, AFileThatCannotBeWrittenIsRefusedBeforeAnyWork)
{
    ASSERT_TRUE(Folder.isValid());
    // A folder with an accepted extension passes a check of the name alone, and the regular file
    // "plain" serves below as a parent that is no folder.
    ASSERT_TRUE(QDir(Folder.path()).mkdir("folder.png"));
    QFile plain(File("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QStringList Chart;
        const char* Error;
    } cases[] = {
        {{"-p", File("chart.jpg")}, "EConvertError: A chart is saved as a .png or .svg image"},
        {{"-p", File("chart")}, "has none"},
        {{"-p"}, "EConvertError: -p needs the name of a .png or .svg file"},
        {{"-p", File("missing/chart.png")}, "EFileError: Cannot create file"},
        {{"-p", File("plain/chart.svg")}, "is not a folder"},
        {{"-p", File("folder.png")}, "It is a folder"},
        // Not even root makes a file there.
        {{"-p", "/proc/chart.png"}, "takes no new file"},
        // A good first file does not let a bad second one through.
        {{"-p", File("good.png"), "-p", File("bad.gif")}, "\".gif\""},
    };
    for (const auto& c : cases) {
        const TRun run = RunDizEZ(QStringList{"-b", "TZentakChallengeValLong"} + c.Chart);
        const std::string what = c.Chart.join(' ').toStdString();
        EXPECT_EQ(run.ExitCode, 1) << what;
        // rfind with position 0 can match only at the start, so this is a "begins with" test. The
        // E is the first letter of error class names such as EConvertError.
        EXPECT_EQ(run.Errors.rfind("DizEZ: E", 0), 0u) << what << ": " << run.Errors;
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << what << ": " << run.Errors;
        EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << what << ": " << run.Errors;
        EXPECT_EQ(run.Output.find("Benchmarking"), std::string::npos) << what;
    }
    // QDir::Files leaves folder.png out of the list, so only "plain" may remain. A good.png
    // created before bad.gif was refused would show up here.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plain"});
}

TEST_F(ChartFilesTest, WithoutBenchmarkResultsNoFileIsWrittenAndStandardErrorSaysSo)
{
    ASSERT_TRUE(Folder.isValid());
    const TRun run = RunDizEZ({"-i", "-rv", "-p", File("none.png")});
    // Having nothing to draw is no failure: the exit code stays 0 and the single line on standard
    // error is the only sign.
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Errors.find("no benchmark results to draw"), std::string::npos) << run.Errors;
    EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << run.Errors;
    EXPECT_FALSE(QFile::exists(File("none.png")));
}

// Qt is loaded for a chart file only: the dynamic loader lists what it loads.
TEST_F(ChartFilesTest, OnlyDrawingAChartLoadsQt)
{
    ASSERT_TRUE(Folder.isValid());
    const struct {
        QStringList Arguments;
        bool LoadsQt;
    } cases[] = {
        {{"-i"}, false},
        {{"-h", "-rv"}, false},
        {{"-i", "-p", File("none.png")}, false},
        {{"-b", "TZentakChallengeValLong", "-p", File("one.png")}, true},
    };
    for (const auto& c : cases) {
        // LD_DEBUG=libs makes the loader write its trace to standard error, so Errors holds that
        // trace here and cannot be expected to be empty.
        const TRun run = RunDizEZ(c.Arguments, {"LD_DEBUG=libs"});
        EXPECT_EQ(run.Errors.find("libQt6Core") != std::string::npos, c.LoadsQt) << c.Arguments.join(' ').toStdString();
        // Shows that the loader did write its trace. Without this check the cases that expect no
        // Qt would also pass on empty output.
        EXPECT_EQ(run.Errors.find("calling init: ") != std::string::npos, true);
    }
}

}  // namespace
