// The main window of window mode: one tab per registered challenge, the function list with
// its selection helpers, validation and benchmark actions through the window's own challenge
// manager, the results list with its columns and sorting, the log, and the benchmark report in
// a report window, on the clipboard or in a file.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include "framework/ZentakChallengeManagementUnit.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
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

// Window mode: the application object titled "Zentak B&V", the main window and its message
// loop. Without a display it writes one line to standard error and returns 1.
int RunMainWindow(int argc, char** argv);

// ---- Results list ----

inline constexpr int kResultColumnCount = 8;
// Captions of the result columns 0 to 6; column 7 stands for one "SubBench %d" per benchmark.
extern const char* const ResultColumnCaptions[7];
extern const int32_t ResultColumnWeights[kResultColumnCount];
// Texts of the validation column by validation status.
extern const char* const ValidationStatusTexts[3];

// Which result columns (0 to 7) are shown.
using TResultColumnSet = std::bitset<kResultColumnCount>;
TResultColumnSet ResultColumnSet(std::initializer_list<int> indexes);
// The three presets: at creation, at the start of the validation and benchmark actions, at
// the start of "Benchmark all 10x".
TResultColumnSet InitialResultColumns();
TResultColumnSet RunResultColumns();
TResultColumnSet SpreadResultColumns();

// ---- Window services the tests replace ----

// What the save dialog is asked and, when confirmed, the file name chosen.
struct TSaveDialogRequest {
    std::string Title;
    // Pairs of description and pattern separated by "|".
    std::string Filter;
    std::string FileName;
    // With its leading dot (".csv").
    std::string DefaultExt;
};
// True when the user confirms; the chosen name is then in FileName.
using TSaveDialogExecute = std::function<bool(TSaveDialogRequest& request)>;
// The standard save dialog.
bool ExecuteSaveFileDialog(QWidget* parent, TSaveDialogRequest& request);

// Failures that leave a handler are shown by the application's error reporting: a message box
// unless replaced (nullptr restores the box).
using TErrorReporter = std::function<void(const std::string& message)>;
void SetErrorReporter(TErrorReporter reporter);

// Window place and size for a screen: width = screen width - 200, kept within 700..1000, height
// in the screen's proportions, centred.
QRect MainFormGeometry(QSize screen);

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The challenge of the selected tab; nullptr when no challenge is registered.
    TZentakChallenge* CurrentChallenge() const;
    TZentakChallengeManager* GetManager() const { return Manager.get(); }

    void CheckAll(bool checked);
    void CheckByAuthor(bool checked);
    void CheckByCategory(bool checked);
    void RefreshChallenge();

    void RebuildResultColumns();
    void UpdateSortImages();
    void RefreshResults();
    void AddResultRow(TZentakChallengeFunction* F, TFunctionResultRec* R);
    // < 0, 0, > 0 as row A sorts before, with or after row B.
    int32_t ListViewResultsCompare(QTreeWidgetItem* A, QTreeWidgetItem* B) const;
    QAction* GetPopupMenuResultColumnsItem(int32_t index) const;
    int32_t GetPopupMenuResultColumnsItemIndex(QAction* item) const;

    void SaveReportToFile(const std::string& separator, bool quote, const std::string& extension);

    // True only inside a benchmark action; the results list is then left alone.
    bool BenchmarkRunning = false;
    TResultColumnSet VisibleColumns;
    int32_t SortColumn = 0;
    bool SortDescending = false;
    // The save dialog behind SaveReportToFile.
    TSaveDialogExecute ExecuteSaveDialog;

public slots:
    void TabControlChange();
    void ButtonAllSelectClick();
    void ButtonAllDeselectClick();
    void ButtonCategorySelectClick();
    void ButtonCategoryDeselectClick();
    void ButtonAuthorSelectClick();
    void ButtonAuthorDeselectClick();
    void ButtonValidateSelClick();
    void ButtonValidateAllClick();
    void ButtonBenchmarkSelClick();
    void ButtonBenchmarkAllClick();
    void ButtonBenchmarkSpreadClick();
    void BreakOnFailCheckBoxClick();
    void ButtonReportShowClick();
    void ButtonReportCopyClick();
    void ListViewResultsColumnClick(int column);
    // point: in ListViewResults coordinates.
    void ListViewResultsColumnRightClick(int column, QPoint point);
    void PopupMenuResultColumnsItemClick(QAction* item);
    void MenuItemExitClick();
    void MenuItemValidateClick();
    void MenuItemBenchmarkClick();
    void MenuItemReportClick();
    void MenuItemReportClipboardClick();
    void MenuItemReportFileCSVClick();
    void MenuItemReportFileTabSeparatedClick();

private:
    void CreateComponents();
    void CreateMenu();
    void FormCreate();
    void FormDestroy();

    void HandleBeginBenchmark(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                              TZentakChallengeFunction* Function, int32_t Index, int32_t Count);
    void HandleMessage(TZentakChallengeManager* Sender, const std::string& Text);
    void HandleProgress(TZentakChallengeManager* Sender, int32_t Position, int32_t Max);
    void HandleResultsChanged(TZentakChallengeManager* Sender, TZentakChallenge* Challenge);
    void HandleStatus(TZentakChallengeManager* Sender, const std::string& Text, bool Busy);
    void HandleBeginValidation(TZentakChallengeManager* Sender, TZentakChallenge* Challenge,
                               TZentakChallengeFunction* Function, int32_t Index, int32_t Count);

    // The functions carried by the list, in list order; all or the checked ones.
    TZentakChallengeFunctionArray ListedFunctions(bool checkedOnly) const;
    void ValidateListed(bool checkedOnly);
    void BenchmarkListed(bool checkedOnly);
    void RunBenchmarkRequest(const TZentakChallengeFunctionArray& request);
    void ForEveryChallenge(void (TMainForm::*action)(bool), bool checkedOnly);
    void CheckWhere(const std::function<bool(const TZentakChallengeFunction&)>& match, bool checked);
    void SelectTab(int index);
    void SortRows();
    void ShowReport(const TZentakChallengeArray& challenges);
    void CopyReport(const TZentakChallengeArray& challenges);
    // Runs a handler's body; a failure goes to the error reporting and the window keeps its state.
    void Guarded(const std::function<void()>& body);

    std::unique_ptr<TZentakChallengeManager> Manager;
    // Worst spread of the rows being built.
    double Worst = 0.0;
    bool SelectingTabFromCode = false;
    qint64 LastProgressPaint = -1;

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
    // Image 0 marks ascending, image 1 descending order; 13 x 7 each.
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
