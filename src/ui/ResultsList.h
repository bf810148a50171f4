// The results list of the main window: its columns and which of them show, the rows and how
// they sort, and the sort marks of the header. The list's state and handlers are members of
// TMainForm (ResultsList.cpp); what is here holds no state.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QPixmap>

class QTreeWidgetItem;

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
