// The "Findings and ranks" view over a challenge whose benchmarks, validator and generated
// texts are scripted: its rank and interval cells are the ranking report's cells for the same
// manager, its findings are the last extended validation's with their kinds in the tooltip, it
// sorts by a clicked header, and in the window it takes the list's place with the log in view.
#include "ui/ResultsSummaryView.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QChartView>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include "platform/FormatSettings.h"
#include "reports/ExtendedFindings.h"
#include "reports/ReportWriterUnit.h"
#include "support/RankedFunctions.h"
#include "support/TestChallenge.h"
#include "support/WindowTestEnvironment.h"
#include "ui/MainFormUnit.h"
#include "ui/QtText.h"

namespace {

using namespace RankedFunctions;

// The function addresses here are plain numbers that tell the candidates apart. This validator
// compares its address and never calls it, so Flaky gets a failed validation and the three others
// pass.
bool FailsFlaky(TCodePointer address, TZentakChallengeCallback& callback)
{
    if (reinterpret_cast<uintptr_t>(address) != kFlaky)
        return true;
    callback.ReportMessage("Val('1') returned 2");
    return false;
}

// Quick errs on texts 3, 13, 23, ... by its error position and accepts texts 7, 57, ... out of
// range; the others have no finding.
class TSummaryChallenge : public TTestChallenge {
public:
    TSummaryChallenge() : TTestChallenge("Ranked", {&ScriptedBenchmark}, {&FailsFlaky}, "TSummaryChallenge")
    {
        // The order of registration matters: the tests expect the view's unsorted rows as Ranked
        // (RTL), Flaky, Twin, Quick.
        RegisterFunction(MakeChallengeFunction("Ranked (RTL)", "", reinterpret_cast<TCodePointer>(kReference), 0, 0));
        Add("Flaky", kFlaky);
        Add("Twin", kTwin);
        Add("Quick", kQuick);
    }
    // The seed parameter is ignored, so the findings depend on the text's number alone. Seeds 5
    // and 9 can therefore differ in the tooltip's last line without changing which texts are
    // reported.
    bool RunExtendedValidation(TZentakChallengeFunction* function, uint64_t, uint64_t first, uint64_t count, bool,
                               const TFindingHandler& found) override
    {
        // Returning before any call of the handler lets Twin complete a run with nothing found.
        // Its cell then shows 0, which the tests tell apart from the blank cell of a function that
        // had no such run.
        if (reinterpret_cast<uintptr_t>(function->Address) != kQuick)
            return true;
        // The range is half-open: first is included, first + count is not. The three conditions
        // below never meet on one number, since their matches end in 3, in 7, and in 1 or 6, so a
        // text yields at most one finding.
        for (uint64_t k = first; k < first + count; ++k) {
            const std::string text = std::to_string(k);
            if (k % 10 == 3)
                found(k, {"wrong error position", text, "0", 2, "Code 1"});
            if (k % 50 == 7)
                found(k, {"accepts an out-of-range value", text, "7", 0, "Code 10 or 11"});
            // Numbers 11, 36, 61 and 86 of the first hundred land here. This kind has its own line
            // in the tooltip but must stay out of the number in the findings cell.
            if (k % 25 == 11)
                found(k, {kInexactNegativeKind, text, "-1", 0, "Value -1 Code 0", false, 1});
        }
        return true;
    }
};

// The environment below gets the address of this list when it is registered, so the list has to
// live as long as the program. Each test clears it first and expects it empty at the end.
std::vector<std::string> ErrorMessages;

void RegisterTestChallenge()
{
    RegisterChallenge(&CreateChallenge<TSummaryChallenge>);
}

// Registered during static initialization, before the tests start; the test framework then owns
// the object. Requests of the window run in this process, where the state that SetUp resets lives.
[[maybe_unused]] testing::Environment* const WindowEnvironment =
    testing::AddGlobalTestEnvironment(new TWindowTestEnvironment({.RegisterChallenges = &RegisterTestChallenge,
                                                                  .ErrorMessages = &ErrorMessages,
                                                                  .RunsInThisProcess = true,
                                                                  .FastCounter = true}));

std::string Text(const QString& s)
{
    return ToText(s);
}

// Relies on the summary challenge being the first one registered; with none registered the index
// would be out of range.
TZentakChallenge* Challenge()
{
    return GetChallenges()[0];
}

// A name that is not found throws instead of giving null, so a misspelt name fails the test at the
// lookup and not later at a dereference.
TZentakChallengeFunction* Function(const char* name)
{
    for (int32_t i = 0; i < Challenge()->FunctionCount(); ++i)
        if (Challenge()->GetFunctions(i)->Name == name)
            return Challenge()->GetFunctions(i);
    throw std::runtime_error(std::string("no function ") + name);
}

TZentakChallengeFunctionArray AllFunctions()
{
    TZentakChallengeFunctionArray functions;
    for (int32_t i = 0; i < Challenge()->FunctionCount(); ++i)
        functions.push_back(Challenge()->GetFunctions(i));
    return functions;
}

// The rows of the view, each its cells in column order.
std::vector<std::vector<std::string>> Rows(const QTreeWidget& view)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        std::vector<std::string> cells;
        for (int column = 0; column < view.columnCount(); ++column)
            cells.push_back(Text(view.topLevelItem(i)->text(column)));
        rows.push_back(cells);
    }
    return rows;
}

// Finds the row by its name cell, so it works whatever the current sort. The item belongs to the
// view, and the tests look it up again after each refresh instead of keeping the pointer.
const QTreeWidgetItem* RowOf(const QTreeWidget& view, const std::string& name)
{
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        if (Text(view.topLevelItem(i)->text(scName)) == name)
            return view.topLevelItem(i);
    throw std::runtime_error("no row " + name);
}

// Cells come in the order the view shows its rows, which is how the sorting tests observe the
// effect of a click.
std::vector<std::string> Column(const QTreeWidget& view, int column)
{
    std::vector<std::string> cells;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        cells.push_back(Text(view.topLevelItem(i)->text(column)));
    return cells;
}

// The -rk table rows of the challenge by function name, from the tab-separated report.
std::map<std::string, std::vector<std::string>> RankingReportRows(TZentakChallengeManager& manager)
{
    TReportWriterTextSeparated writer("\t", false);
    manager.WriteRankingReport({Challenge()}, writer);
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream lines(writer.GetText());
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        // getline splits at the line feed only. A carriage return left behind would stick to the
        // last cell and spoil the comparison of Flaky's note, which is cell 11.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        // The header is recognised by its exact width and first two captions; lines before it are
        // ignored.
        if (cells.size() == 12 && cells[0] == "Rank" && cells[1] == "Function") {
            inTable = true;
            continue;
        }
        // Splitting drops an empty field at the end of a line, so a row with an empty note has
        // fewer than the header's 12 cells. Ten are enough for the comparison, whose highest index
        // is 9, the ratio.
        if (inTable && cells.size() >= 10)
            rows[cells[1]] = cells;
    }
    return rows;
}

// Each test gets its own manager and view, but the challenge, the run counters and the format
// settings are shared by the whole program. SetUp resets or saves these, so the tests don't depend
// on their order.
class ResultsSummaryViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The scripted benchmarks must begin from the same point in each test, or the expected
        // means and Flaky's two successful runs would not come out again.
        RunsSoFar.clear();
        ErrorMessages.clear();
        for (TZentakChallengeFunction* f : AllFunctions())
            f->ValidationStatus = vsNotValidated;
        Saved = FormatSettings();
    }
    void TearDown() override
    {
        // Format settings are global, so a decimal comma set by one test would otherwise reach the
        // next. The message streamed below is evaluated only when the check fails, so front() is
        // not called on an empty list.
        SetFormatSettings(Saved);
        EXPECT_TRUE(ErrorMessages.empty()) << ErrorMessages.front();
    }

    // Validation, four benchmarks of every function, and Quick's and Twin's generated texts.
    void RunEverything()
    {
        // Validation has to come before the ranking is read, because Flaky's failure is one of the
        // two reasons given for leaving it out. Four rounds of benchmarks are the minimum for a
        // rank: Flaky succeeds in two of them and falls short.
        Manager.ValidateFunctions(Challenge(), AllFunctions());
        for (int i = 0; i < 4; ++i)
            Manager.BenchmarkFunctions(Challenge(), AllFunctions());
        Manager.ExtendedValidateFunctions(Challenge(), {Function("Quick"), Function("Twin")}, 5, 100);
    }

    TFormatSettings Saved;
    TZentakChallengeManager Manager;
    TResultsSummaryView View;
};

TEST_F(ResultsSummaryViewTest, RankAndIntervalCellsAreTheRankingReportsCells)
{
    // A decimal comma, so that the ratio's and the level's separator is compared too.
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    comma.ListSeparator = ';';
    // Set before the view is refreshed and the report written, so that both format their numbers
    // with the same settings.
    SetFormatSettings(comma);
    RunEverything();
    View.Refresh(Manager, Challenge());

    EXPECT_EQ(View.objectName(), "ListViewSummary");
    EXPECT_EQ(Column(View, scName), (std::vector<std::string>{"Ranked (RTL)", "Flaky", "Twin", "Quick"}));
    EXPECT_EQ(Column(View, scValidation), (std::vector<std::string>{"Passed", "Failed", "Passed", "Passed"}));
    const std::map<std::string, std::vector<std::string>> report = RankingReportRows(Manager);
    // Stops the test if the table was not found or a row was lost; the lookups of Flaky's row
    // further down rely on it.
    ASSERT_EQ(report.size(), 4u);
    // Pairs a column of the view with the index of the same value in a report row, counted from 0.
    // The report has columns between these that the view is not compared on, hence the gaps.
    const struct {
        int View;
        size_t Report;
    } same[] = {{scRank, 0}, {scMean, 3}, {scLow, 4}, {scHigh, 5}, {scLevel, 6}, {scRatio, 9}};
    for (const std::vector<std::string>& row : Rows(View)) {
        SCOPED_TRACE(row[scName]);
        const auto at = report.find(row[scName]);
        ASSERT_NE(at, report.end());
        for (const auto& cell : same)
            EXPECT_EQ(row[static_cast<size_t>(cell.View)], at->second[cell.Report]) << SummaryColumnCaptions[cell.View];
    }
    // What the comparison covered: a shared rank, an unranked function and the user's decimal
    // separator.
    EXPECT_EQ(Column(View, scRank), (std::vector<std::string>{"3", "-", "=1", "=1"}));
    EXPECT_EQ(Text(RowOf(View, "Quick")->text(scRatio)), "0,507");
    EXPECT_EQ(Text(RowOf(View, "Quick")->text(scLevel)), "87,5%");
    // The reason of the unranked one, as the report's note gives it.
    EXPECT_EQ(Text(RowOf(View, "Flaky")->toolTip(scRank)), report.at("Flaky")[11]);
    // The fixed text is checked besides the report's cell, so a mistake that the view and the
    // report share still shows up.
    EXPECT_EQ(Text(RowOf(View, "Flaky")->toolTip(scRank)),
              "unranked: 2 successful runs, 4 needed; out of the contest's ranking: failed validation");
    // The digits that tell the means apart, with the user's separator: 51.5 and 52 were both 52.
    EXPECT_EQ(Text(RowOf(View, "Quick")->text(scMean)), "51,5");
    EXPECT_EQ(Text(RowOf(View, "Twin")->text(scMean)), "52,0");
    EXPECT_EQ(Text(RowOf(View, "Flaky")->text(scLow)), "");
    EXPECT_EQ(Text(RowOf(View, "Quick")->toolTip(scRank)), "");
}

TEST_F(ResultsSummaryViewTest, FindingsAreTheLastExtendedValidationsWithEachKindInTheTooltip)
{
    // The validation cells are blank here only because SetUp put every status back to not
    // validated; the challenge itself outlives the test.
    View.Refresh(Manager, Challenge());
    // Before any run only the names stand.
    for (const std::vector<std::string>& row : Rows(View))
        EXPECT_EQ(row, (std::vector<std::string>{row[scName], "", "", "", "", "", "", "", ""}));

    RunEverything();
    View.Refresh(Manager, Challenge());
    // Inexact negative values are counted apart, as the console's summary does.
    EXPECT_EQ(Column(View, scFindings), (std::vector<std::string>{"", "", "0", "12"}));
    // Of 100 texts, ten end in 3 and two are 7 and 57, which makes the 12 in the cell. The four
    // inexact negatives appear in the tooltip alone.
    EXPECT_EQ(Text(RowOf(View, "Quick")->toolTip(scFindings)),
              "wrong error position: 10 in 1 group\naccepts an out-of-range value: 2 in 1 group\n" +
                  std::string(kInexactNegativeKind) + ": 4 in 1 group\n100 texts, seed 5");
    EXPECT_EQ(Text(RowOf(View, "Twin")->toolTip(scFindings)), "no findings\n100 texts, seed 5");
    EXPECT_EQ(Text(RowOf(View, "Flaky")->toolTip(scFindings)), "");

    // A later, shorter one replaces it: texts 3 and 13, 7, and 11.
    Manager.ExtendedValidateFunctions(Challenge(), {Function("Quick")}, 9, 20);
    View.Refresh(Manager, Challenge());
    // Two wrong positions and one accepted value make 3. The 12 of the earlier run is replaced,
    // not added to.
    EXPECT_EQ(Text(RowOf(View, "Quick")->text(scFindings)), "3");
    EXPECT_EQ(Text(RowOf(View, "Quick")->toolTip(scFindings)),
              "wrong error position: 2 in 1 group\naccepts an out-of-range value: 1 in 1 group\n" +
                  std::string(kInexactNegativeKind) + ": 1 in 1 group\n20 texts, seed 9");

    // Without a challenge the view must drop its old rows instead of keeping them.
    View.Refresh(Manager, nullptr);
    EXPECT_EQ(View.topLevelItemCount(), 0);
}

TEST_F(ResultsSummaryViewTest, AClickedHeaderSortsNumbersNumericallyAndKeepsTheSortOverRefreshes)
{
    RunEverything();
    View.Refresh(Manager, Challenge());
    for (int column = 0; column < kSummaryColumnCount; ++column)
        EXPECT_EQ(Text(View.headerItem()->toolTip(column)), SummaryColumnCaptions[column]);
    // Emits the header's signal directly, so the view needs neither to be shown nor to receive
    // mouse events.
    const auto click = [this](int column) { View.header()->sectionClicked(column); };

    // 102, 62.0, 52.0, 51.5: numbers, not texts ("102" < "51.5").
    click(scMean);
    // Flaky takes part with its mean of 62.0 although it has no rank. A second click on the same
    // header reverses the order.
    EXPECT_EQ(Column(View, scName), (std::vector<std::string>{"Quick", "Twin", "Flaky", "Ranked (RTL)"}));
    click(scMean);
    EXPECT_EQ(Column(View, scName), (std::vector<std::string>{"Ranked (RTL)", "Flaky", "Twin", "Quick"}));
    EXPECT_TRUE(View.SortDescending());
    // Shared ranks go by their number, the unranked after the ranked.
    click(scRank);
    EXPECT_EQ(Column(View, scRank), (std::vector<std::string>{"=1", "=1", "3", "-"}));
    click(scFindings);
    // Twin's 0 comes before Quick's 12, and the functions without an extended validation go last:
    // blank is not treated as zero.
    EXPECT_EQ(Column(View, scFindings), (std::vector<std::string>{"0", "12", "", ""}));

    View.Refresh(Manager, Challenge());
    EXPECT_EQ(View.SortColumn(), scFindings);
    EXPECT_EQ(Column(View, scFindings), (std::vector<std::string>{"0", "12", "", ""}));
}

// The window with its results area at 800 x 550.
class ResultsSummaryWindowTest : public ResultsSummaryViewTest {
protected:
    void SetUp() override
    {
        // The base class goes first, so the window is built when the statuses, counters and
        // messages are already reset.
        ResultsSummaryViewTest::SetUp();
        Form = std::make_unique<TMainForm>();
        // The menu bar's height is added on top, so the area below it is 550 high whatever the
        // style makes of the menu bar.
        Form->resize(800, 550 + Form->menuBar()->sizeHint().height());
        Form->show();
        Views = Child<QTabBar>(Form.get(), "TabBarResultsView");
        Summary = Child<QTreeWidget>(Form.get(), "ListViewSummary");
    }
    void TearDown() override
    {
        // The window goes before the base class checks the messages, so an error reported while it
        // closes still fails the test. Views and Summary belong to the window and dangle from here
        // on.
        Form.reset();
        ResultsSummaryViewTest::TearDown();
    }
    void Click(const char* name) { Child<QPushButton>(Form.get(), name)->click(); }

    std::unique_ptr<TMainForm> Form;
    QTabBar* Views = nullptr;
    QTreeWidget* Summary = nullptr;
};

TEST_F(ResultsSummaryWindowTest, TheViewTakesTheListsPlaceAndTheSpreadAndTheLogStay)
{
    auto* list = Child<QTreeWidget>(Form.get(), "ListViewResults");
    auto* chart = Child<QChartView>(Form.get(), "ChartViewResults");
    const std::vector<QWidget*> staying = {Child<QPlainTextEdit>(Form.get(), "MemoLog"),
                                           Child<QLineEdit>(Form.get(), "EditSpread")};
    ASSERT_EQ(Text(Views->tabText(TMainForm::rvSummary)), "Findings and ranks");
    EXPECT_FALSE(Summary->isVisible());

    Views->setCurrentIndex(TMainForm::rvSummary);
    EXPECT_TRUE(Summary->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(chart->isVisible());
    for (QWidget* w : staying)
        EXPECT_TRUE(w->isVisible()) << Text(w->objectName());
    // geometry() is relative to the parent, so this and the overlap checks below mean something
    // only while these widgets share one parent. The list is hidden by now but keeps its geometry.
    EXPECT_EQ(Summary->geometry(), list->geometry());
    for (QWidget* w : staying)
        EXPECT_FALSE(Summary->geometry().intersects(w->geometry())) << Text(w->objectName());
    // Every column has room at this size, however short.
    for (int column = 0; column < Summary->columnCount(); ++column)
        EXPECT_GT(Summary->columnWidth(column), 20) << column;
    // The columns together fit the visible width, so no horizontal scrolling is needed.
    EXPECT_LE(Summary->header()->length(), Summary->viewport()->width());

    // From the chart back to the summary, and from code as the window's own actions do.
    Views->setCurrentIndex(TMainForm::rvChart);
    EXPECT_FALSE(Summary->isVisible());
    // The first entry of staying is the log, which the chart hides and the summary brings back;
    // changing the order of that vector would change what is checked here.
    EXPECT_FALSE(staying[0]->isVisible());
    Form->ShowResultsView(TMainForm::rvSummary);
    // A switch made from code must move the tab as well as the page, or the two would disagree.
    EXPECT_EQ(Views->currentIndex(), TMainForm::rvSummary);
    EXPECT_TRUE(Summary->isVisible());
    EXPECT_TRUE(staying[0]->isVisible());
    EXPECT_FALSE(chart->isVisible());
    Form->ShowResultsView(TMainForm::rvList);
    EXPECT_EQ(Views->currentIndex(), TMainForm::rvList);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(Summary->isVisible());
}

TEST_F(ResultsSummaryWindowTest, TheViewFollowsTheWindowsValidationAndBenchmarks)
{
    Form->ShowResultsView(TMainForm::rvSummary);
    EXPECT_EQ(Column(*Summary, scName), (std::vector<std::string>{"Ranked (RTL)", "Flaky", "Twin", "Quick"}));
    // There is no explicit refresh in this test: the window has to bring its own view up to date
    // before the click returns.
    Click("ButtonValidateAll");
    EXPECT_EQ(Column(*Summary, scValidation), (std::vector<std::string>{"Passed", "Failed", "Passed", "Passed"}));
    for (int i = 0; i < 4; ++i)
        Click("ButtonBenchmarkAll");
    // Ranked at the end of each request, shown when it ended.
    EXPECT_EQ(Column(*Summary, scRank), (std::vector<std::string>{"3", "-", "=1", "=1"}));
    // The same means as in the view's own tests, since the counters were reset, now with the
    // decimal point of the settings in force.
    EXPECT_EQ(Column(*Summary, scMean), (std::vector<std::string>{"102", "62.0", "52.0", "51.5"}));
    SaveScreenshot(Form->grab(), "ResultsSummaryView");
}

}  // namespace
