// The main window of window mode: one tab per registered challenge, the function list with
// its selection helpers, validation and benchmark actions through the window's own challenge
// manager, the results list with its columns and sorting, the log, and the benchmark report in
// a report window, on the clipboard or in a file.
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

#include "framework/ZentakChallengeManagementUnit.h"
#include "ui/ResultsList.h"

class QAction;
class QCheckBox;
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
    QAction* PopupMenuResultColumnsItems[kResultColumnCount] = {};
    // Image 0 marks ascending, image 1 descending order.
    QPixmap SortImageList[2];

    QAction* MenuItemExit = nullptr;
    QAction* MenuItemSubValidate = nullptr;
    QAction* MenuItemSubBenchmark = nullptr;
    QAction* MenuItemValidate = nullptr;
    QAction* MenuItemBenchmark = nullptr;
    QAction* MenuItemReport = nullptr;
    QAction* MenuItemReportClipboard = nullptr;
    QAction* MenuItemReportFileCSV = nullptr;
    QAction* MenuItemReportFileTabSeparated = nullptr;
};
