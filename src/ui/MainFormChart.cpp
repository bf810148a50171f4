// The main window's other views of the current challenge's results beside the list: the chart,
// kept up to date after every run and ordered as the list sorts, and saved as a PNG or SVG
// image; and the summary of findings and ranks, in the list's place.
#include "ui/MainFormUnit.h"

#include <algorithm>
#include <map>

#include <QAction>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "ui/BenchmarkChartUnit.h"
#include "ui/ErrorReporting.h"
#include "ui/MainFormLayout.h"
#include "ui/QtText.h"
#include "ui/ResultsSummaryView.h"
#include "ui/SaveDialog.h"
#include "ui/TabLayout.h"

using namespace MainFormLayout;

namespace {

const char* const kChartSaveFilter = "PNG image (*.png)|*.png|SVG image (*.svg)|*.svg";

}  // namespace

void TMainForm::CreateChart()
{
    // The switch between list and chart stands on the heading line, at the list's right edge.
    auto* viewTabs = new QTabBar(TabControl);
    TabBarResultsView = viewTabs;
    viewTabs->setObjectName("TabBarResultsView");
    viewTabs->setDrawBase(false);
    viewTabs->setExpanding(false);
    viewTabs->setFocusPolicy(Qt::NoFocus);
    viewTabs->addTab("List");
    viewTabs->addTab("Chart");
    viewTabs->addTab("Findings and ranks");
    const QSize tabs = viewTabs->sizeHint();
    const int listRight = kResultsList.left() + kResultsList.width();
    const int listTop = kResultsList.top();
    TabControl->Place(viewTabs, QRect(listRight - tabs.width(), listTop - tabs.height(), tabs.width(), tabs.height()),
                      akTop | akRight);

    ButtonChartSave = new QToolButton(TabControl);
    ButtonChartSave->setObjectName("ButtonChartSave");
    ButtonChartSave->setText("Save chart...");
    ButtonChartSave->setToolTip("Save the chart as a PNG or SVG image");
    ButtonChartSave->setAutoRaise(true);
    const QSize save = ButtonChartSave->sizeHint();
    TabControl->Place(ButtonChartSave,
                      QRect(listRight - tabs.width() - save.width() - 6,
                            listTop - tabs.height() + (tabs.height() - save.height()) / 2, save.width(), save.height()),
                      akTop | akRight);

    // The chart takes the list's place and the log's below it, so that it has room at 800 x 550.
    ChartView = new QChartView(TabControl);
    ChartView->setObjectName("ChartViewResults");
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setFrameShape(QFrame::StyledPanel);
    ChartView->setContextMenuPolicy(Qt::CustomContextMenu);
    TabControl->Place(ChartView, kResultsArea, akLeft | akTop | akRight | akBottom);

    // The summary takes only the list's place: the spread and the log stay in view under it.
    ListViewSummary = new TResultsSummaryView(TabControl);
    TabControl->Place(ListViewSummary, kResultsList, akLeft | akTop | akRight | akBottom);

    PopupMenuChart = new QMenu(this);
    PopupMenuChart->setObjectName("PopupMenuChart");
    QAction* savePng = PopupMenuChart->addAction("Save chart as &PNG...");
    savePng->setObjectName("MenuItemChartSavePNG");
    QAction* saveSvg = PopupMenuChart->addAction("Save chart as &SVG...");
    saveSvg->setObjectName("MenuItemChartSaveSVG");

    connect(viewTabs, &QTabBar::currentChanged, this, [this](int index) { ShowResultsView(index); });
    connect(ButtonChartSave, &QToolButton::clicked, this, [this] { Guarded([this] { SaveChartToFile(".png"); }); });
    connect(savePng, &QAction::triggered, this, [this] { Guarded([this] { SaveChartToFile(".png"); }); });
    connect(saveSvg, &QAction::triggered, this, [this] { Guarded([this] { SaveChartToFile(".svg"); }); });
    connect(ChartView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuChart->popup(ChartView->mapToGlobal(pos)); });
    // After the list's own handler, which sets the new sort.
    connect(ListViewResults->header(), &QHeaderView::sectionClicked, this,
            [this] { Guarded([this] { RefreshChart(); }); });

    ShowResultsView(rvList);
}

void TMainForm::ShowResultsView(int index)
{
    // The tab's change comes back here.
    if (TabBarResultsView->currentIndex() != index) {
        TabBarResultsView->setCurrentIndex(index);
        return;
    }
    const bool chart = index == rvChart;
    const bool summary = index == rvSummary;
    ListViewResults->setVisible(index == rvList);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelSpread, EditSpread, LabelLog, MemoLog})
        w->setVisible(!chart);
    ChartView->setVisible(chart);
    ButtonChartSave->setVisible(chart);
    ListViewSummary->setVisible(summary);
    if (chart)
        ChartView->raise();
    if (summary) {
        ListViewSummary->raise();
        RefreshSummary();
    }
}

TChartOrder TMainForm::ChartOrder() const
{
    TChartOrder order;
    order.Descending = Results->SortDescending();
    // Sorted by result, the bars go by the mean of their runs, as their lengths do.
    if (Results->SortsByResult())
        return order;
    // Else in the order the list's rows take by its sort column.
    TZentakChallenge* C = CurrentChallenge();
    if (!C)
        return order;
    std::map<std::string, const TZentakChallengeFunction*> byName;
    for (int32_t i = 0; i < C->FunctionCount(); ++i)
        byName.emplace(C->GetFunctions(i)->Name, C->GetFunctions(i));
    for (const std::string& name : Results->SortedRowNames()) {
        const auto found = byName.find(name);
        if (found != byName.end() &&
            std::find(order.Functions.begin(), order.Functions.end(), found->second) == order.Functions.end())
            order.Functions.push_back(found->second);
    }
    return order;
}

void TMainForm::RefreshChart()
{
    if (!ChartView)
        return;
    TChartContent content;
    if (TZentakChallenge* C = CurrentChallenge())
        content = CollectChartContent(*Manager, C, ChartOrder(), ChartFooter());
    auto* chart = new TBenchmarkChart(content);
    QChart* previous = ChartView->chart();
    // The view lets go of the chart it showed.
    ChartView->setChart(chart);
    delete previous;
    // The footer may be cut short at the window's width.
    ChartView->setToolTip(FromText(content.Footer));
}

void TMainForm::RefreshSummary()
{
    if (ListViewSummary && Manager)
        ListViewSummary->Refresh(*Manager, CurrentChallenge());
}

void TMainForm::SaveChartToFile(const std::string& extension)
{
    auto* chart = qobject_cast<TBenchmarkChart*>(ChartView->chart());
    TZentakChallenge* C = CurrentChallenge();
    if (!chart || !C)
        return;
    TSaveDialogRequest request{"Save chart", kChartSaveFilter, C->GetName() + "_Chart" + extension, extension};
    if (!ExecuteSaveDialog(this, request))
        return;
    // Drawn at the size of the console's files, not of the window, so every name has room.
    SaveChartImage(request.FileName, {chart->Content()});
}
