// The main window's chart over a small challenge whose benchmarks are scripted: it is shown in
// the place of the list and the log, follows every run and the list's sort, and is saved as an
// image through the save dialog.
#include "ui/MainFormUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QImage>
#include <QLineSeries>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "platform/PerformanceCounter.h"
#include "support/QtApplication.h"
#include "support/TempFolder.h"
#include "support/TestChallenge.h"
#include "support/WindowTestEnvironment.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/BenchmarkChartUnit.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"
#include "ui/SaveDialog.h"

namespace {

// First and second sub-benchmark scores per entry point, one per run.
std::map<uintptr_t, std::deque<double>> Scores;
// Keyed by entry point like Scores. Looking up a missing address inserts false, so a function
// passes validation unless a test sets its entry to true.
std::map<uintptr_t, bool> FailsValidation;
// The chart's bars as the window showed them when each first sub-benchmark began.
std::vector<std::vector<std::string>> BarsSeen;
// Set only while a test wants snapshots in BarsSeen. While it is null, FirstBenchmark records
// nothing.
QWidget* RunningForm = nullptr;

// Declared ahead of its definition because FirstBenchmark calls it.
std::vector<std::string> BarNames(const QWidget* form);

// The address is used only as the key of the script. The snapshot is taken before the score is
// returned, so it holds the bars of the functions that ran earlier, not of the one now starting.
double FirstBenchmark(TCodePointer address, TZentakChallengeCallback&)
{
    if (RunningForm)
        BarsSeen.push_back(BarNames(RunningForm));
    auto& queue = Scores[reinterpret_cast<uintptr_t>(address)];
    // A function without a script, or with its script used up, still gets a score: 100 here and 10
    // from SecondBenchmark, 110 in total.
    if (queue.empty())
        return 100.0;
    // Copied first, because pop_front destroys the element that front() refers to.
    const double score = queue.front();
    queue.pop_front();
    return score;
}

// Half the first one's last score, so both parts of a bar are known.
double SecondBenchmark(TCodePointer, TZentakChallengeCallback&)
{
    // The same for every function and run, so a total is the scripted score plus 10: Argon's 30
    // gives 40.
    return 10.0;
}

bool ScriptedValidator(TCodePointer address, TZentakChallengeCallback&)
{
    return !FailsValidation[reinterpret_cast<uintptr_t>(address)];
}

// A challenge whose two benchmarks and one validator read their results from the maps above. The
// order of the AddBenchmark calls gives the order of a bar's segments.
class TChartValLong : public TZentakChallenge {
public:
    TChartValLong()
    {
        AddBenchmark(&FirstBenchmark);
        AddBenchmark(&SecondBenchmark);
        AddValidator(&ScriptedValidator);
    }
    const TBenchmarkFunctionArray& GetBenchmarks() override { return Benchmarks; }
    std::string GetName() const override { return "ValLong"; }
    const TValidatorFunctionArray& GetValidators() override { return Validators; }
    std::string GetVersion() const override { return "0.7.2"; }
    std::string ClassName() const override { return "TChartValLong"; }
};

// Inherits the constructor and so the same scripted benchmarks and validator. The version is
// inherited too, which is why its chart title also ends in (v 0.7.2).
class TChartValExt : public TChartValLong {
public:
    std::string GetName() const override { return "ValExt"; }
    std::string ClassName() const override { return "TChartValExt"; }
};

// Made-up addresses with no routine behind them. The scripted functions only turn them into map
// keys, so they need to be distinct but must not be called.
constexpr uintptr_t kArgon = 0x1001;
constexpr uintptr_t kBoron = 0x2002;
constexpr uintptr_t kCobalt = 0x3003;

std::vector<std::string> ErrorMessages;

// The order matters: ValLong is the page the window opens with, and the sort test reaches ValExt
// as tab index 1.
void RegisterTestChallenges()
{
    TZentakChallenge* valLong = RegisterChallenge(&CreateChallenge<TChartValLong>);
    TZentakChallenge* valExt = RegisterChallenge(&CreateChallenge<TChartValExt>);
    // Only the first element spells out std::pair. It fixes the element type, and the bare braces
    // after it are converted to that type.
    for (auto [name, address] : {std::pair{"Argon", kArgon}, {"Boron", kBoron}, {"Cobalt", kCobalt}})
        valLong->RegisterFunction(MakeChallengeFunction(name, "", reinterpret_cast<TCodePointer>(address), 0, 1));
    valExt->RegisterFunction(MakeChallengeFunction("Fluor", "", reinterpret_cast<TCodePointer>(0x4004), 0, 1));
}

// GoogleTest takes ownership of the environment, so nothing here deletes it. The benchmarks have
// to run in this process because Scores, BarsSeen and RunningForm are its globals; another process
// would see only its own copies.
[[maybe_unused]] testing::Environment* const ChartWindowEnvironment =
    testing::AddGlobalTestEnvironment(new TWindowTestEnvironment({.RegisterChallenges = &RegisterTestChallenges,
                                                                  .ErrorMessages = &ErrorMessages,
                                                                  .RunsInThisProcess = true,
                                                                  .FastCounter = true}));

// Gives null when the view's chart is not a TBenchmarkChart. BarNames checks for that, while the
// tests use the result of Chart() directly.
TBenchmarkChart* ChartOf(const QWidget* form)
{
    return qobject_cast<TBenchmarkChart*>(Child<QChartView>(form, "ChartViewResults")->chart());
}

// The names keep the order of the chart's content, so comparing the list checks the sorting as
// well. No chart and a chart without bars both give an empty list.
std::vector<std::string> BarNames(const QWidget* form)
{
    std::vector<std::string> names;
    if (TBenchmarkChart* chart = ChartOf(form))
        for (const TChartBar& bar : chart->Content().Bars)
            names.push_back(bar.Name);
    return names;
}

using Strings = std::vector<std::string>;

std::string Text(const QString& s)
{
    return ToText(s);
}

// The scripts, the error messages and the registered challenges outlive a single test, so SetUp
// resets them before it builds a new form, and TearDown takes the form down before it looks for
// leftover errors.
class MainFormChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        Scores.clear();
        FailsValidation.clear();
        BarsSeen.clear();
        ErrorMessages.clear();
        // The challenges stay registered for the whole program, so a validation failed in one test
        // would otherwise still mark a bar in the next.
        for (TZentakChallenge* c : GetChallenges())
            for (int32_t i = 0; i < c->FunctionCount(); ++i)
                c->GetFunctions(i)->ValidationStatus = vsNotValidated;
        // By default a save dialog fails the test. A test that saves installs its own afterwards.
        SetSaveDialog([](TSaveDialogRequest&) -> bool {
            ADD_FAILURE() << "unexpected save dialog";
            return false;
        });
        Form = std::make_unique<TMainForm>();
        // The menu bar's height is added on top, so the area below it keeps 800 x 550.
        Form->resize(800, 550 + Form->menuBar()->sizeHint().height());
        Form->show();
        // Views and Results are widgets of the form: they are valid only until TearDown resets it.
        Views = Child<QTabBar>(Form.get(), "TabBarResultsView");
        Results = Child<QTreeWidget>(Form.get(), "ListViewResults");
    }

    void TearDown() override
    {
        // Cleared before the form is destroyed, so that a test that stopped early leaves no
        // pointer to a deleted window for FirstBenchmark to read.
        RunningForm = nullptr;
        Form.reset();
        // The dialog of the saving test captures that test's local variables by reference, and
        // they are gone by now.
        SetSaveDialog(nullptr);
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(ErrorMessages.empty()) << ErrorMessages.front();
    }

    // The tests read the outcome right after this call, so they count on the whole run being
    // finished when click() returns.
    void Click(const char* name) { Child<QAbstractButton>(Form.get(), name)->click(); }
    void ClickHeader(const char* caption)
    {
        for (int i = 0; i < Results->columnCount(); ++i)
            if (Results->headerItem()->text(i) == caption) {
                // Emits the header's signal directly, so no mouse position has to be worked out
                // for the column.
                Results->header()->sectionClicked(i);
                return;
            }
        ADD_FAILURE() << "no column " << caption;
    }
    TBenchmarkChart* Chart() const { return ChartOf(Form.get()); }

    // Argon 30+10, Boron 10+10, Cobalt 20+10 in the first run; then 34, 12, 26 (+10 each).
    void BenchmarkTwice()
    {
        // Each run takes one score per function, so two runs empty the queues and a third would
        // score 100. The mean totals are Argon (40 + 44) / 2 = 42, Boron 21 and Cobalt 33.
        Scores[kArgon] = {30.0, 34.0};
        Scores[kBoron] = {10.0, 12.0};
        Scores[kCobalt] = {20.0, 26.0};
        Click("ButtonBenchmarkAll");
        Click("ButtonBenchmarkAll");
    }

    std::unique_ptr<TMainForm> Form;
    QTabBar* Views = nullptr;
    QTreeWidget* Results = nullptr;
};

// At 800 x 550 the chart takes the list's and the log's place, and the list comes back.
TEST_F(MainFormChartTest, TheChartViewTakesTheResultsAreaAndGivesItBack)
{
    auto* view = Child<QChartView>(Form.get(), "ChartViewResults");
    auto* memo = Child<QPlainTextEdit>(Form.get(), "MemoLog");
    auto* save = Child<QAbstractButton>(Form.get(), "ButtonChartSave");
    ASSERT_EQ(Views->count(), 3);
    EXPECT_EQ(Text(Views->tabText(0)), "List");
    EXPECT_EQ(Text(Views->tabText(1)), "Chart");
    EXPECT_EQ(Text(Views->tabText(2)), "Findings and ranks");
    // A widget counts as visible only if its parents are shown too, hence the show() in SetUp.
    EXPECT_TRUE(Results->isVisible());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(save->isVisible());

    Views->setCurrentIndex(1);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(Results->isVisible());
    EXPECT_FALSE(memo->isVisible());
    // Room for a chart: the list's width and the height of the list and log together.
    EXPECT_GE(view->width(), 450);
    EXPECT_GE(view->height(), 300);
    // The switch and the save button stay within the window, on the heading line, apart.
    const QRect window = Form->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{Views, save, view}) {
        // Mapped into the form's coordinates, because a widget's own position is relative to its
        // parent.
        const QRect place(w->mapTo(Form.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.contains(place)) << w->objectName().toStdString();
    }
    EXPECT_FALSE(save->geometry().intersects(Views->geometry()));
    EXPECT_LE(Views->geometry().bottom(), view->geometry().top());
    // Nothing has been benchmarked yet, so the chart shows its note in place of bars.
    EXPECT_TRUE(Chart()->EmptyNote() != nullptr);

    Views->setCurrentIndex(0);
    EXPECT_TRUE(Results->isVisible());
    EXPECT_TRUE(memo->isVisible());
    EXPECT_FALSE(view->isVisible());
}

// The window's chart is narrower than its footer: the footer ends in an ellipsis inside the
// chart, and the view's tooltip holds it whole.
TEST_F(MainFormChartTest, TheFooterIsElidedInTheViewAndWholeInItsTooltip)
{
    Click("ButtonBenchmarkAll");
    Views->setCurrentIndex(1);
    // Lets the pending layout and resize events run, so the footer is measured at the chart's
    // final width.
    QApplication::processEvents();
    auto* view = Child<QChartView>(Form.get(), "ChartViewResults");
    TBenchmarkChart* chart = Chart();
    const QString footer = FromText(chart->Content().Footer);
    ASSERT_TRUE(footer.startsWith("CPU: ")) << Text(footer);
    EXPECT_EQ(view->toolTip(), footer);
    const QGraphicsSimpleTextItem* item = chart->FooterItem();
    // The premise of the checks below: if the whole footer fitted, there would be nothing to
    // elide.
    ASSERT_LT(chart->size().width(), QFontMetricsF(item->font()).horizontalAdvance(footer));
    const QString shown = item->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) drops the ellipsis, a single character, and what is left must be the beginning of
    // the full footer.
    EXPECT_TRUE(footer.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(item->sceneBoundingRect().right(), chart->size().width());
}

TEST_F(MainFormChartTest, TheChartFollowsEveryRunAndTheListsSort)
{
    Views->setCurrentIndex(1);
    Scores[kArgon] = {30.0};
    Scores[kBoron] = {10.0};
    Scores[kCobalt] = {20.0};
    RunningForm = Form.get();
    Click("ButtonBenchmarkAll");
    RunningForm = nullptr;
    // Each function's run is drawn before the next begins; the list order is Argon, Boron, Cobalt.
    EXPECT_EQ(BarsSeen, (std::vector<Strings>{{}, {"Argon"}, {"Boron", "Argon"}}));
    // Without a click on a header the smallest total comes first: Boron 20, Cobalt 30, Argon 40.
    EXPECT_EQ(BarNames(Form.get()), (Strings{"Boron", "Cobalt", "Argon"}));
    // Bar 0 is Boron: its scripted 10 and the fixed 10, one segment per sub-benchmark.
    EXPECT_EQ(Chart()->Content().Bars[0].Segments, (std::vector<double>{10.0, 10.0}));
    EXPECT_EQ(Chart()->Content().Title, "ValLong (v 0.7.2)");
    EXPECT_EQ(Chart()->EmptyNote(), nullptr);

    // The list's sort orders the bars: the result column by the means, other columns as the
    // list's rows sort.
    ClickHeader("Result");
    // The first click on Result turns the order round: 40, 30, 20.
    EXPECT_EQ(BarNames(Form.get()), (Strings{"Argon", "Cobalt", "Boron"}));
    ClickHeader("Name");
    EXPECT_EQ(BarNames(Form.get()), (Strings{"Argon", "Boron", "Cobalt"}));
    ClickHeader("Name");
    // A second click on the same column reverses its order.
    EXPECT_EQ(BarNames(Form.get()), (Strings{"Cobalt", "Boron", "Argon"}));

    // Another challenge's page shows its own chart, empty until it has results.
    Child<QTabBar>(Form.get(), "TabControlTabs")->setCurrentIndex(1);
    EXPECT_EQ(Chart()->Content().Title, "ValExt (v 0.7.2)");
    EXPECT_TRUE(BarNames(Form.get()).empty());
    ASSERT_NE(Chart()->EmptyNote(), nullptr);
}

TEST_F(MainFormChartTest, RepeatedRunsGetRangeMarksAndAFailedValidationIsMarked)
{
    BenchmarkTwice();
    ASSERT_EQ(BarNames(Form.get()), (Strings{"Boron", "Cobalt", "Argon"}));
    // Each function now has two different totals, such as Cobalt's 30 and 36, so every bar has a
    // range to mark.
    for (int bar = 0; bar < 3; ++bar)
        EXPECT_NE(Chart()->RangeMark(bar), nullptr) << bar;
    // Bar 1 is Cobalt: the mean of 30 and 36 is 33, and Highest is the better single run, 26 + 10
    // = 36.
    EXPECT_DOUBLE_EQ(Chart()->Content().Bars[1].Mean, 33.0);
    EXPECT_DOUBLE_EQ(Chart()->Content().Bars[1].Highest, 36.0);

    // Only Cobalt gets an entry set to true, so the other two pass and their bars must stay
    // unmarked.
    FailsValidation[kCobalt] = true;
    Click("ButtonValidateAll");
    const TChartContent& content = Chart()->Content();
    // Stops the test here if a bar is missing, before the indexing below.
    ASSERT_EQ(content.Bars.size(), 3u);
    EXPECT_FALSE(content.Bars[0].FailedValidation);
    EXPECT_TRUE(content.Bars[1].FailedValidation);
    EXPECT_FALSE(content.Bars[2].FailedValidation);

    Views->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(Form->grab(), "MainFormChart"));
}

TEST_F(MainFormChartTest, TheChartIsSavedAsPngOrSvg)
{
    BenchmarkTwice();
    const TTempFolder scratch("MainFormChartTest");
    const std::string& folder = scratch.Path();
    std::vector<TSaveDialogRequest> asked;
    std::string answer;
    SetSaveDialog([&](TSaveDialogRequest& request) {
        // Copied before FileName is overwritten, so asked keeps the name and extension the window
        // proposed.
        asked.push_back(request);
        request.FileName = folder + answer;
        return true;
    });

    // The dialog reads answer by reference, so it has to be set before each save is started.
    answer = "/button.png";
    Click("ButtonChartSave");
    answer = "/menu.svg";
    Child<QAction>(Form.get(), "MenuItemChartSaveSVG")->trigger();
    answer = "/menu.png";
    Child<QAction>(Form.get(), "MenuItemChartSavePNG")->trigger();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].FileName, "ValLong_Chart.png");
    EXPECT_EQ(asked[0].DefaultExt, ".png");
    EXPECT_EQ(asked[1].FileName, "ValLong_Chart.svg");
    EXPECT_EQ(asked[1].DefaultExt, ".svg");

    for (const char* name : {"/button.png", "/menu.png"}) {
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(folder + name), "PNG")) << name;
        EXPECT_EQ(image.width(), kChartImageWidth);
        // The size comes from the constant width and the content, not from the view on screen,
        // which is smaller or larger with the window.
        EXPECT_EQ(image.height(), ChartImageHeight(Chart()->Content()));
    }
    QFile svg(QString::fromStdString(folder + "/menu.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svg);
    QString text;
    // atEnd() also turns true on a parse error, so the loop stops on broken XML and hasError()
    // then tells the two cases apart.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    EXPECT_FALSE(reader.hasError());
    // Finding the names among the character data shows that the labels are stored as text and not
    // only as drawn outlines.
    for (const char* name : {"Argon", "Boron", "Cobalt", "ValLong (v 0.7.2)"})
        EXPECT_TRUE(text.contains(name)) << name;

    // Another extension is refused with a message, and nothing is written.
    answer = "/chart.jpg";
    Click("ButtonChartSave");
    ASSERT_EQ(ErrorMessages.size(), 1u);
    EXPECT_NE(ErrorMessages[0].find(".png or .svg"), std::string::npos) << ErrorMessages[0];
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/chart.jpg")));
    // This error was expected. Left in the list, it would fail the check in TearDown.
    ErrorMessages.clear();
}

}  // namespace
