// The main window of window mode: one tab per registered challenge, the function list with
// its selection helpers, validation and benchmark actions through the window's own challenge
// manager, the results list with its columns and sorting, the log, the benchmark report in a
// report window, on the clipboard or in a file, and the session's results file and page.
//
// The form builds its parts and wires them: the results list (TResultsListController) and the
// runs (TRunController) keep their own state; the form keeps the tabs, the function list, the
// log and the reports, and its handlers call into the controllers. Everything the user does
// goes through its child widgets and actions, which carry the object names of the form
// description ("ButtonValidateAll", "ListViewResults", ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "framework/ZentakChallengeManagementUnit.h"
#include "ui/ResultsList.h"
#include "ui/RunController.h"
#include "ui/RunSettingsDialog.h"

class QAction;
class QBoxLayout;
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
class TResultsSummaryView;
class TTabControl;
struct TChartOrder;

// Window place and size for a screen: width = screen width - 200, kept within 700..1000, height
// in the screen's proportions, centred.
QRect MainFormGeometry(QSize screen);

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The popup item of a result column; another index fails an assertion. Public only so that
    // the bounds check can be tested: the window itself never asks outside the columns, and the
    // items are otherwise found by their names.
    QAction* GetPopupMenuResultColumnsItem(int32_t index) const;

    // The views of the results area, in the order of the TabBarResultsView tabs.
    enum TResultsView : int {
        // The list, the spread and the log.
        rvList,
        // The chart in the place of all three.
        rvChart,
        // The findings and ranks in the place of the list; the spread and the log stay.
        rvSummary,
    };
    // Selects the view's tab and shows the view.
    void ShowResultsView(int index);

    // The run settings the next request takes, as the "Run settings" dialog left them.
    const TWindowRunOptions& WindowRunOptions() const { return ::WindowRunOptions(); }

protected:
    // A close during a run cancels the run; the window closes once the run has unwound.
    void closeEvent(QCloseEvent* event) override;

private:
    // ---- Building the parts (MainFormUnit.cpp) ----
    // Panel1 with the speed buttons.
    void CreateToolBar(QBoxLayout* layout);
    // The tab control with everything on it: the function list and its selection rows, the
    // results list with the spread and the log, the action buttons.
    void CreateTabControl(QBoxLayout* layout);
    void CreateFunctionSelection();
    void CreateResultsArea();
    void CreateActionButtons();
    // The progress bar under the tab control, and the status line.
    void CreateStatusBar(QBoxLayout* layout);
    // The results list's controller over ListViewResults and EditSpread, and the run controller.
    void CreateControllers();
    void CreateMenus();
    void ConnectEvents();
    // The List/Chart/Findings and ranks switch, the chart view in the place of the list and the
    // log with its save actions, and the summary in the place of the list (MainFormChart.cpp).
    void CreateChart();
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
    void HandleBeginBenchmark(TZentakChallengeManager* sender, TZentakChallenge* challenge,
                              TZentakChallengeFunction* function, int32_t index, int32_t count);
    void HandleMessage(TZentakChallengeManager* sender, const std::string& text);
    void HandleProgress(TZentakChallengeManager* sender, int32_t position, int32_t max);
    void HandleResultsChanged(TZentakChallengeManager* sender, TZentakChallenge* challenge);
    void HandleStatus(TZentakChallengeManager* sender, const std::string& text, bool busy);
    void HandleBeginValidation(TZentakChallengeManager* sender, TZentakChallenge* challenge,
                               TZentakChallengeFunction* function, int32_t index, int32_t count);

    // ---- Validation and benchmark actions, into the run controller (MainFormUnit.cpp) ----
    void ButtonValidateSelClick();
    void ButtonValidateAllClick();
    void ButtonBenchmarkSelClick();
    void ButtonBenchmarkAllClick();
    void ButtonBenchmarkSpreadClick();
    // A line in the log for a "selected" action with no function checked.
    void MenuItemValidateClick();
    void MenuItemBenchmarkClick();
    // "Validate beyond the tables": the checked functions, every function of the tab, or of
    // every challenge, against the challenges' exact models.
    void ButtonValidateBeyondClick();
    void MenuItemSubValidateBeyondClick();
    void MenuItemValidateBeyondClick();
    void MenuItemStopClick();
    // During a run only Stop of the actions that run requests is enabled.
    void SetRunState(bool running);
    void MenuItemExitClick();
    // Global, "Run settings...": the workers, their limits and the extended validation's count
    // and seed in a modal dialog.
    void MenuItemRunSettingsClick();
    // File, "Load candidates...": a candidate library, tried in a process of its own, then
    // registered; its functions, authors and categories appear in the lists.
    void MenuItemLoadCandidatesClick();

    // ---- Results list, into its controller (MainFormUnit.cpp) ----
    void ListViewResultsColumnClick(int column);
    // point: in ListViewResults coordinates.
    void ListViewResultsColumnRightClick(int column, QPoint point);
    void PopupMenuResultColumnsItemClick(QAction* item);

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
    // File, "Save results as JSON..." and "Save results page...": the -rj file and the -rh page
    // of this window's session, made as the console makes them.
    void MenuItemSaveResultsJsonClick();
    void MenuItemSaveResultsPageClick();

    // ---- Chart and summary of the results (MainFormChart.cpp) ----
    // The bar order that matches the list's sort.
    TChartOrder ChartOrder() const;
    void RefreshChart();
    void RefreshSummary();
    // extension: with its dot, the dialog's default.
    void SaveChartToFile(const std::string& extension);

    // ---- State ----
    std::unique_ptr<TZentakChallengeManager> Manager;
    // A child of the form.
    TResultsListController* Results = nullptr;
    std::unique_ptr<TRunController> Runs;
    bool SelectingTabFromCode = false;
    qint64 LastProgressPaint = -1;

    // ---- Components the form reads or changes after building them ----
    // (The labels, the menus and their items are found by their names.)
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    TTabControl* TabControl = nullptr;
    QTabBar* TabControlTabs = nullptr;
    QListWidget* CheckListBoxFunction = nullptr;
    QPushButton* ButtonAllSelect = nullptr;
    QPushButton* ButtonAllDeselect = nullptr;
    QComboBox* ComboBoxCategory = nullptr;
    QPushButton* ButtonCategorySelect = nullptr;
    QPushButton* ButtonCategoryDeselect = nullptr;
    QComboBox* ComboBoxAuthor = nullptr;
    QPushButton* ButtonAuthorSelect = nullptr;
    QPushButton* ButtonAuthorDeselect = nullptr;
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
    QPushButton* ButtonValidateBeyond = nullptr;
    QPushButton* ButtonStop = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* StatusBarText = nullptr;
    QLabel* StatusBarRunNote = nullptr;
    QChartView* ChartView = nullptr;
    QToolButton* ButtonChartSave = nullptr;
    QMenu* PopupMenuChart = nullptr;
    QTabBar* TabBarResultsView = nullptr;
    TResultsSummaryView* ListViewSummary = nullptr;
};
