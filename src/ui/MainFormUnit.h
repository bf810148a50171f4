// The main window of window mode: one tab per registered challenge, the function list with
// its selection helpers, validation and benchmark actions through the window's own challenge
// manager (in worker processes, or in this process), the results list with its columns and
// sorting, the log, and the benchmark report in a report window, on the clipboard or in a file.
//
// Everything the user does goes through its child widgets and actions, which carry the object
// names of the form description ("ButtonValidateAll", "ListViewResults", ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "engine/WorkerRunSource.h"
#include "framework/ZentakChallengeManagementUnit.h"
#include "ui/ResultsList.h"

class QAction;
class QChartView;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTabControl;
struct TChartOrder;

// Window place and size for a screen: width = screen width - 200, kept within 700..1000, height
// in the screen's proportions, centred.
QRect MainFormGeometry(QSize screen);

// Where the window's validation and benchmark requests run: in worker processes (the default),
// so that a candidate that crashes, exits or hangs costs one verdict and not the window; or in
// the window's own process, for test programs whose challenges keep their state there.
void SetWindowRunsInWorkers(bool inWorkers);
// The workers' settings for later requests (the idle hook is the window's own). By default one
// worker per processor of the affinity mask, the default time limit and this executable.
void SetWindowEngineSettings(const TEngineSettings& settings);

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The popup item of a result column; another index fails an assertion. Public only so that
    // the bounds check can be tested: the window itself never asks outside the columns, and the
    // items are otherwise found by their names.
    QAction* GetPopupMenuResultColumnsItem(int32_t index) const;

protected:
    // A close during a run cancels the run; the window closes once the run has unwound.
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- Construction (MainFormUnit.cpp) ----
    void CreateComponents();
    void CreateMenu();
    void ConnectEvents();
    void FormCreate();
    void FormDestroy();

    // ---- Tabs and function list (MainFormUnit.cpp) ----
    // The challenge of the selected tab; nullptr when no challenge is registered.
    TZentakChallenge* CurrentChallenge() const;
    void SelectTab(int index);
    void RefreshChallenge();
    void CheckWhere(const std::function<bool(const TZentakChallengeFunction&)>& match, bool checked);
    void CheckAll(bool checked);
    void CheckByAuthor(bool checked);
    void CheckByCategory(bool checked);
    // The functions carried by the list, in list order; all or the checked ones.
    TZentakChallengeFunctionArray ListedFunctions(bool checkedOnly) const;

    void TabControlChange();
    void ButtonAllSelectClick();
    void ButtonAllDeselectClick();
    void ButtonCategorySelectClick();
    void ButtonCategoryDeselectClick();
    void ButtonAuthorSelectClick();
    void ButtonAuthorDeselectClick();
    void BreakOnFailCheckBoxClick();

    // ---- Manager events (MainFormUnit.cpp) ----
    void HandleBeginBenchmark(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                              TZentakChallengeFunction* Function, int32_t Index, int32_t Count);
    void HandleMessage(TZentakChallengeManager* Sender, const std::string& Text);
    void HandleProgress(TZentakChallengeManager* Sender, int32_t Position, int32_t Max);
    void HandleResultsChanged(TZentakChallengeManager* Sender, TZentakChallenge* Challenge);
    void HandleStatus(TZentakChallengeManager* Sender, const std::string& Text, bool Busy);
    void HandleBeginValidation(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                               TZentakChallengeFunction* Function, int32_t Index, int32_t Count);

    // ---- Validation and benchmark actions (MainFormRuns.cpp) ----
    // One user action that makes requests. A failure is shown; a run cancelled because the
    // window closes is not, and the window then closes.
    void RunAction(const std::function<void()>& action);
    // The source of the next request: this process when asked or when the window does not use
    // workers, else a new worker source whose idle hook keeps the window painting.
    void ChooseRunSource(bool inThisProcess);
    // The end of a request, however it ended.
    void EndRequest();
    void WhileWaitingForWorkers();
    void ValidateListed(bool checkedOnly);
    void BenchmarkListed(bool checkedOnly);
    void RunBenchmarkRequest(const TZentakChallengeFunctionArray& request);
    // Runs the action on every tab in turn, then returns to the tab that was selected.
    void ForEveryChallenge(void (TMainForm::*action)(bool), bool checkedOnly);

    void ButtonValidateSelClick();
    void ButtonValidateAllClick();
    void ButtonBenchmarkSelClick();
    void ButtonBenchmarkAllClick();
    void ButtonBenchmarkSpreadClick();
    void MenuItemValidateClick();
    void MenuItemBenchmarkClick();
    void MenuItemExitClick();
    // File, "Load candidates...": a candidate library, tried in a process of its own, then
    // registered; its functions, authors and categories appear in the lists.
    void MenuItemLoadCandidatesClick();

    // ---- Reports (MainFormReports.cpp) ----
    void ShowReport(const TZentakChallengeArray& challenges);
    void CopyReport(const TZentakChallengeArray& challenges);
    void SaveReportToFile(const std::string& separator, bool quote, const std::string& extension);

    void ButtonReportShowClick();
    void ButtonReportCopyClick();
    void MenuItemReportClick();
    void MenuItemReportClipboardClick();
    void MenuItemReportFileCSVClick();
    void MenuItemReportFileTabSeparatedClick();

    // ---- Results list (ResultsList.cpp) ----
    void CreateResultColumnsPopup();
    void RebuildResultColumns();
    void UpdateSortImages();
    void RefreshResults();
    void AddResultRow(TZentakChallengeFunction* F, TFunctionResultRec* R);
    int32_t ListViewResultsCompare(QTreeWidgetItem* left, QTreeWidgetItem* right) const;
    void SortRows();
    int32_t GetPopupMenuResultColumnsItemIndex(QAction* item) const;

    void ListViewResultsColumnClick(int column);
    // point: in ListViewResults coordinates.
    void ListViewResultsColumnRightClick(int column, QPoint point);
    void PopupMenuResultColumnsItemClick(QAction* item);

    // ---- Chart of the results (MainFormChart.cpp) ----
    // The List/Chart switch, the chart view in the place of the list and the log, and the save
    // actions.
    void CreateChart();
    // 0: the list, the spread and the log; 1: the chart.
    void ShowResultsView(int index);
    // The bar order that matches the list's sort.
    TChartOrder ChartOrder() const;
    void RefreshChart();
    // extension: with its dot, the dialog's default.
    void SaveChartToFile(const std::string& extension);

    // ---- State ----
    std::unique_ptr<TZentakChallengeManager> Manager;
    // True only inside a benchmark action; the results list is then left alone.
    bool BenchmarkRunning = false;
    TResultColumnSet VisibleColumns;
    // The list column the rows sort by; 0 is the name.
    int32_t SortColumn = 0;
    bool SortDescending = false;
    // The largest spread among the rows being built; NaN while none has one.
    double WorstSpread = 0.0;
    bool SelectingTabFromCode = false;
    qint64 LastProgressPaint = -1;
    // Set from the start to the end of a run action. Events come in while workers run, so a
    // second action then is ignored and a close waits for the end of the run.
    bool RunInProgress = false;
    bool CloseAfterRun = false;
    // The source of the running request when it runs in workers; the manager owns it.
    TWorkerRunSource* Workers = nullptr;
    // The progress bar shows the whole request (settled units, or benchmarked functions), so
    // the end of each step does not reset it.
    bool RequestWideProgress = false;

    // ---- Components ----
    QWidget* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    TTabControl* TabControl = nullptr;
    QTabBar* TabControlTabs = nullptr;
    QLabel* LabelFunctionSelection = nullptr;
    QListWidget* CheckListBoxFunction = nullptr;
    QLabel* LabelSelectAll = nullptr;
    QPushButton* ButtonAllSelect = nullptr;
    QPushButton* ButtonAllDeselect = nullptr;
    QLabel* LabelCategory = nullptr;
    QComboBox* ComboBoxCategory = nullptr;
    QPushButton* ButtonCategorySelect = nullptr;
    QPushButton* ButtonCategoryDeselect = nullptr;
    QLabel* LabelAuthor = nullptr;
    QComboBox* ComboBoxAuthor = nullptr;
    QPushButton* ButtonAuthorSelect = nullptr;
    QPushButton* ButtonAuthorDeselect = nullptr;
    QLabel* LabelResults = nullptr;
    QTreeWidget* ListViewResults = nullptr;
    QLabel* LabelSpread = nullptr;
    QLineEdit* EditSpread = nullptr;
    QLabel* LabelLog = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QPushButton* ButtonValidateSel = nullptr;
    QPushButton* ButtonValidateAll = nullptr;
    QCheckBox* BreakOnFailCheckBox = nullptr;
    QPushButton* ButtonBenchmarkSel = nullptr;
    QPushButton* ButtonBenchmarkAll = nullptr;
    QPushButton* ButtonBenchmarkSpread = nullptr;
    QPushButton* ButtonReportShow = nullptr;
    QPushButton* ButtonReportCopy = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusBarText = nullptr;
    QMenu* PopupMenuResultColumns = nullptr;
    QTabBar* ResultsViewTabs = nullptr;
    QChartView* ChartView = nullptr;
    QToolButton* ButtonChartSave = nullptr;
    QMenu* PopupMenuChart = nullptr;
    QAction* MenuItemChartSavePNG = nullptr;
    QAction* MenuItemChartSaveSVG = nullptr;
    QAction* PopupMenuResultColumnsItems[kResultColumnCount] = {};
    // Image 0 marks ascending, image 1 descending order.
    QPixmap SortImageList[2];

    QAction* MenuItemExit = nullptr;
    QAction* MenuItemLoadCandidates = nullptr;
    QAction* MenuItemSubValidate = nullptr;
    QAction* MenuItemSubBenchmark = nullptr;
    QAction* MenuItemValidate = nullptr;
    QAction* MenuItemBenchmark = nullptr;
    QAction* MenuItemReport = nullptr;
    QAction* MenuItemReportClipboard = nullptr;
    QAction* MenuItemReportFileCSV = nullptr;
    QAction* MenuItemReportFileTabSeparated = nullptr;
};
