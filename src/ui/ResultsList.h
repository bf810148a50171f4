// The results list of the main window: its columns and which of them show, the rows and how
// they sort, the sort marks of the header and the popup that chooses the columns. The column
// data and the row comparison hold no state; TResultsListController holds the list's state.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <functional>

#include <QObject>
#include <QPixmap>
#include <QPoint>

#include "framework/ZentakChallengeManagementUnit.h"

class QAction;
class QEvent;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The result columns that can be shown, in the order they appear.
enum TResultColumn : int {
    rcName,
    rcAlignment,
    rcCategory,
    rcAuthor,
    rcValidation,
    rcResult,
    rcSpread,
    // Stands for one "SubBench %d" column per benchmark of the challenge.
    rcSubBenchmarks,
};
inline constexpr int kResultColumnCount = rcSubBenchmarks + 1;

// Captions of the columns before rcSubBenchmarks.
extern const char* const ResultColumnCaptions[rcSubBenchmarks];
// Shares of the list width; the share of rcSubBenchmarks is per benchmark.
extern const int32_t ResultColumnWeights[kResultColumnCount];
// Captions of the column popup's items, one per column.
extern const char* const ResultColumnPopupCaptions[kResultColumnCount];
// Texts of the validation column by validation status.
extern const char* const ValidationStatusTexts[3];

// Which result columns are shown.
using TResultColumnSet = std::bitset<kResultColumnCount>;
TResultColumnSet ResultColumnSet(std::initializer_list<TResultColumn> columns);
inline bool Shows(const TResultColumnSet& columns, int column)
{
    return columns[static_cast<size_t>(column)];
}
// The three presets: at creation, at the start of the validation and benchmark actions, at
// the start of "Benchmark all 10x".
TResultColumnSet InitialResultColumns();
TResultColumnSet RunResultColumns();
TResultColumnSet SpreadResultColumns();

// A row captioned with the name; the cells fill the list columns after the name, in order.
// The row remembers how many cells it was given, since an empty cell and a missing one sort
// apart.
QTreeWidgetItem* MakeResultRow(const std::string& name, const std::vector<std::string>& cells);
// < 0, 0, > 0 as the left row sorts before, with or after the right row by the list column
// sortColumn (0 is the name), numbers numerically, ties by name; a row that lacks the cell
// comes first. Descending turns the order round.
int32_t CompareResultRows(const QTreeWidgetItem& left, const QTreeWidgetItem& right, int32_t sortColumn,
                          bool descending);

// The header mark of the sort column, 13 x 7: a triangle pointing up for ascending order,
// down for descending.
QPixmap SortMark(bool descending);

// What the results list reads of its window.
struct TResultsListSources {
    // The challenge of the selected tab; nullptr when none is registered.
    std::function<TZentakChallenge*()> CurrentChallenge;
    // True while a benchmark action runs: the rows are then built once, after it.
    std::function<bool()> BenchmarkRunning;
    // Called after every rebuild of the rows (the chart follows them).
    std::function<void()> RowsRebuilt;
};

// The state and operations of ListViewResults, EditSpread and PopupMenuResultColumns: which
// columns show, the sort column and order, the rows built from the manager's results and the
// worst spread among them. The window places the list and the spread edit; the controller
// makes the popup and the sort marks.
class TResultsListController : public QObject {
public:
    TResultsListController(QTreeWidget* listViewResults, QLineEdit* editSpread, QWidget* window,
                           TResultsListSources sources);

    // The manager whose results the rows show; nullptr while there is none.
    void SetManager(TZentakChallengeManager* manager) { Manager = manager; }

    // The columns to show from the next rebuild on.
    void SetVisibleColumns(const TResultColumnSet& columns) { Columns = columns; }
    // The columns to show, rebuilt at once.
    void ShowColumns(const TResultColumnSet& columns);

    void RebuildResultColumns();
    void UpdateSortImages();
    void RefreshResults();
    // One row of the function; with a result record, one of its runs.
    void AddResultRow(TZentakChallengeFunction* function, const TResultsRun* result);

    int32_t ListViewResultsCompare(const QTreeWidgetItem* left, const QTreeWidgetItem* right) const;
    // A header click: the same column again turns the order round, another sorts ascending by it.
    void SortBy(int column);
    // Checks the popup's items by the visible columns and opens it; point in list coordinates.
    void OpenColumnsPopup(QPoint point);
    // Shows or hides the item's column.
    void ToggleColumn(QAction* item);

    // Both fail an assertion outside the eight columns.
    QAction* GetPopupMenuResultColumnsItem(int32_t index) const;
    int32_t GetPopupMenuResultColumnsItemIndex(const QAction* item) const;

    bool SortDescending() const { return Descending; }
    // True when the rows sort by the "Result" column.
    bool SortsByResult() const;
    // The rows' names in the order the current sort gives them (the rows keep theirs until a
    // header is clicked).
    std::vector<std::string> SortedRowNames() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SortRows();
    // The widths of the shown columns from the list's client width and their weights.
    void ApplyColumnWidths();

    QTreeWidget* ListViewResults;
    QLineEdit* EditSpread;
    QMenu* PopupMenuResultColumns;
    QAction* PopupMenuResultColumnsItems[kResultColumnCount] = {};
    // Image 0 marks ascending, image 1 descending order.
    QPixmap SortImageList[2];
    TResultsListSources Sources;
    TZentakChallengeManager* Manager = nullptr;

    TResultColumnSet Columns = InitialResultColumns();
    // The list column the rows sort by; 0 is the name.
    int32_t SortColumn = 0;
    bool Descending = false;
    // The weight of each column of the list, as the last rebuild made them.
    std::vector<int32_t> ListColumnWeights;
    // The largest spread among the rows being built; NaN while none has one.
    double WorstSpread = 0.0;
};
