// The results list: its column data and rows, and the controller that shows, sorts and
// chooses its columns.
#include "ui/ResultsList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>

#include "framework/UtilsUnit.h"
#include "platform/Cleanup.h"
#include "platform/Exceptions.h"
#include "reports/Verdicts.h"
#include "ui/ErrorReporting.h"
#include "ui/QtText.h"

// Keeps a tree widget filled with one row per benchmark run, or per function without one, under a
// changeable set of columns. The column set drives everything: a rebuild turns it into captions,
// weights and a sort column, then refills the rows, whose cells follow the same column order. Rows
// are read from the manager under its lock, and the worst spread met on the way colours the spread
// edit. A refresh leaves rows in build order; a header click sorts the existing items in place. A
// manager must be set before the first rebuild.
const char* const ResultColumnCaptions[rcSubBenchmarks] = {"Name",       "Alignment", "Category", "Author",
                                                           "Validation", "Result",    "Spread"};
// Indexed by TResultColumn, so the order must match the enum. With name and alignment alone, the
// name gets 4 of 5 shares.
const int32_t ResultColumnWeights[kResultColumnCount] = {4, 1, 2, 2, 2, 2, 2, 2};
// The index of a caption becomes its action's data, so this order must match the enum too. The
// letters after & are the keyboard mnemonics and differ from item to item.
const char* const ResultColumnPopupCaptions[kResultColumnCount] = {"&Name",
                                                                   "&Alignment",
                                                                   "&Category",
                                                                   "A&uthor",
                                                                   "&Validation status",
                                                                   "Benchmark &result",
                                                                   "Benchmark result s&pread",
                                                                   "&Subbenchmarks"};
// AddResultRow indexes this with the function's status itself, so the entries have to stand in the
// order of the status values.
const char* const ValidationStatusTexts[3] = {VerdictWordsOfStatus(vsFailed).List, VerdictWordsOfStatus(vsPassed).List,
                                              VerdictWordsOfStatus(vsNotValidated).List};

namespace {

// On the name cell: how many cells follow it.
constexpr int kCellCountRole = Qt::UserRole + 1;

// The header's captions cut short by the header's elide mode where they do not fit beside the
// sort mark: not every style reads that mode, and a caption clipped at the section's edge
// reads as another word ("Alignmer").
class TElidingHeaderStyle : public QProxyStyle {
public:
    // Shortens the caption in a copy of the option and lets the base style draw that copy, so
    // frame, icon and alignment stay the style's own.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        const auto* view = qobject_cast<const QHeaderView*>(widget);
        if (element != CE_HeaderLabel || !header || !view || view->textElideMode() == Qt::ElideNone) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The caption shares the section with the sort mark. In a 60 pixel section with a 13 pixel
        // mark and a margin of 4, 43 pixels remain for text.
        int room = header->rect.width();
        if (!header->icon.isNull()) {
            const int extent = pixelMetric(PM_SmallIconSize, option, widget);
            room -=
                header->icon.actualSize(QSize(extent, extent)).width() + pixelMetric(PM_HeaderMargin, option, widget);
        }
        // The style draws the caption of a highlighted section bold.
        QFont bold = painter->font();
        bold.setBold(true);
        // Measuring with the plain font would let a highlighted caption pass as fitting and then
        // be clipped when drawn bold.
        const QFontMetrics metrics = header->state & State_On ? QFontMetrics(bold) : header->fontMetrics;
        QStyleOptionHeader shown = *header;
        // In a section narrower than its mark the room goes negative, hence the floor of 0.
        shown.text = metrics.elidedText(header->text, view->textElideMode(), std::max(room, 0));
        QProxyStyle::drawControl(element, &shown, painter, widget);
    }
};

}  // namespace

// Order and duplicates in the list make no difference; each entry just sets its bit.
TResultColumnSet ResultColumnSet(std::initializer_list<TResultColumn> columns)
{
    TResultColumnSet set;
    for (TResultColumn column : columns)
        set.set(static_cast<size_t>(column));
    return set;
}

// Without a result, spread or subbenchmark column, RefreshResults builds one row per function
// instead of one per run.
TResultColumnSet InitialResultColumns()
{
    return ResultColumnSet({rcName, rcAlignment});
}

TResultColumnSet RunResultColumns()
{
    return ResultColumnSet({rcName, rcAlignment, rcValidation, rcResult, rcSubBenchmarks});
}

TResultColumnSet SpreadResultColumns()
{
    return ResultColumnSet({rcName, rcAlignment, rcResult, rcSpread, rcSubBenchmarks});
}

// The row belongs to no tree yet: the caller owns it until it is added to one. Cell k lands in
// list column k + 1, because column 0 holds the name.
QTreeWidgetItem* MakeResultRow(const std::string& name, const std::vector<std::string>& cells)
{
    auto* row = new QTreeWidgetItem();
    row->setText(0, FromText(name));
    for (size_t k = 0; k < cells.size(); ++k)
        row->setText(static_cast<int>(k + 1), FromText(cells[k]));
    // Qt returns an empty text for a column that was never set, so the count is what lets
    // CompareResultRows tell a missing cell from an empty one.
    row->setData(0, kCellCountRole, static_cast<int>(cells.size()));
    return row;
}

int32_t CompareResultRows(const QTreeWidgetItem& left, const QTreeWidgetItem& right, int32_t sortColumn,
                          bool descending)
{
    int32_t r = 0;
    if (sortColumn > 0) {
        // List column n is the row's nth cell, so a row with 3 cells has column 3 but lacks column
        // 4.
        const bool leftLacks = left.data(0, kCellCountRole).toInt() < sortColumn;
        const bool rightLacks = right.data(0, kCellCountRole).toInt() < sortColumn;
        if (leftLacks)
            r = rightLacks ? 0 : -1;
        else if (rightLacks)
            r = 1;
        else
            r = CompareNumericOrText(ToText(left.text(sortColumn)), ToText(right.text(sortColumn)));
    }
    if (r == 0)
        r = CompareNumericOrText(ToText(left.text(0)), ToText(right.text(0)));
    // Negating after the tie-break reverses everything: in descending order, equal values run from
    // the last name to the first and rows lacking the cell come last.
    if (descending)
        r = -r;
    return r;
}

QPixmap SortMark(bool descending)
{
    QPixmap mark(13, 7);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 96, 96));
    // Pixmap y grows downwards, so the triangle with its tip at y 0.5 points up.
    const QPolygonF up{{2.5, 6.5}, {10.5, 6.5}, {6.5, 0.5}};
    const QPolygonF down{{2.5, 0.5}, {10.5, 0.5}, {6.5, 6.5}};
    painter.drawPolygon(descending ? down : up);
    return mark;
}

// ---- The controller: columns ----

TResultsListController::TResultsListController(QTreeWidget* listViewResults, QLineEdit* editSpread, QWidget* window,
                                               TResultsListSources sources)
    : QObject(window), ListViewResults(listViewResults), EditSpread(editSpread), Sources(std::move(sources))
{
    // The constructor prepares popup, style and marks but creates no columns; those appear with
    // the first rebuild.
    PopupMenuResultColumns = new QMenu(window);
    PopupMenuResultColumns->setObjectName("PopupMenuResultColumns");
    for (int i = 0; i < kResultColumnCount; ++i) {
        QAction* item = PopupMenuResultColumns->addAction(ResultColumnPopupCaptions[i]);
        item->setObjectName(QString("PopupMenuResultColumnsItem%1").arg(i + 1));
        item->setCheckable(true);
        // GetPopupMenuResultColumnsItemIndex reads this number back to find the column of a chosen
        // item.
        item->setData(i);
        PopupMenuResultColumnsItems[i] = item;
    }
    // The name column always shows.
    PopupMenuResultColumnsItems[rcName]->setEnabled(false);

    QHeaderView* header = ListViewResults->header();
    auto* headerStyle = new TElidingHeaderStyle;
    // QWidget::setStyle does not take ownership, so the header is made the parent and frees the
    // style with itself.
    headerStyle->setParent(header);
    header->setStyle(headerStyle);
    header->setTextElideMode(Qt::ElideRight);

    ListViewResults->installEventFilter(this);
    SortImageList[0] = SortMark(false);
    SortImageList[1] = SortMark(true);
}

void TResultsListController::ShowColumns(const TResultColumnSet& columns)
{
    Columns = columns;
    RebuildResultColumns();
}

void TResultsListController::RebuildResultColumns()
{
    // Without a challenge the benchmark count is 0, and the subbenchmark choice adds no columns.
    TZentakChallenge* C = Sources.CurrentChallenge();
    const int32_t benchmarks = C ? C->BenchmarkCount() : 0;
    SortColumn = 0;
    QStringList captions;
    ListColumnWeights.clear();
    for (int column = rcName; column < rcSubBenchmarks; ++column) {
        if (!Shows(Columns, column))
            continue;
        captions << ResultColumnCaptions[column];
        ListColumnWeights.push_back(ResultColumnWeights[column]);
        // Sorting starts on the result column whenever it shows, otherwise on the name. With name,
        // alignment, validation and result shown, the result is the fourth caption and SortColumn
        // becomes 3. The direction is kept from before.
        if (column == rcResult)
            SortColumn = static_cast<int32_t>(captions.size()) - 1;
    }
    if (Shows(Columns, rcSubBenchmarks)) {
        for (int32_t k = 1; k <= benchmarks; ++k) {
            captions << QString("SubBench %1").arg(k);
            ListColumnWeights.push_back(ResultColumnWeights[rcSubBenchmarks]);
        }
    }
    ListViewResults->setUpdatesEnabled(false);
    // The old rows go first, as their cells were laid out for the previous columns.
    ListViewResults->clear();
    ListViewResults->setColumnCount(static_cast<int>(std::max<qsizetype>(captions.size(), 1)));
    ListViewResults->setHeaderLabels(captions);
    // The widths follow the weights whatever the captions need: a caption that does not fit
    // ends in an ellipsis and shows whole in its tooltip.
    for (qsizetype i = 0; i < captions.size(); ++i)
        ListViewResults->headerItem()->setToolTip(static_cast<int>(i), captions[i]);
    ApplyColumnWidths();
    ListViewResults->setUpdatesEnabled(true);

    // Needs the new SortColumn and header. The refresh that follows returns at once while a
    // benchmark runs, so the list then stays empty until a later refresh.
    UpdateSortImages();
    RefreshResults();
}

void TResultsListController::ApplyColumnWidths()
{
    int32_t weightSum = 0;
    for (int32_t weight : ListColumnWeights)
        weightSum += weight;
    // The client width less a vertical scroll bar, so the columns fit also when one shows.
    const int clientWidth = ListViewResults->maximumViewportSize().width() -
        ListViewResults->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListViewResults);
    // Whole pixels per share: 610 pixels over a weight sum of 15 give 40, so the name gets 160 and
    // 10 pixels stay unused. The sum is 0 when a resize arrives before the first rebuild.
    const int unit = weightSum > 0 ? std::max(clientWidth, 0) / weightSum : 0;
    for (size_t i = 0; i < ListColumnWeights.size(); ++i)
        ListViewResults->setColumnWidth(static_cast<int>(i), unit * ListColumnWeights[i]);
}

bool TResultsListController::eventFilter(QObject* watched, QEvent* event)
{
    // A resized window shares the new width out by the same weights, as a rebuild would.
    if (watched == ListViewResults && event->type() == QEvent::Resize)
        ApplyColumnWidths();
    // The base filter returns false, so the list still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void TResultsListController::UpdateSortImages()
{
    QTreeWidgetItem* header = ListViewResults->headerItem();
    // Setting an empty icon on the other columns removes the mark from the previous sort column.
    for (int i = 0; i < ListViewResults->columnCount(); ++i)
        header->setIcon(i, i == SortColumn ? QIcon(SortImageList[Descending ? 1 : 0]) : QIcon());
}

// ---- The controller: rows ----

void TResultsListController::RefreshResults()
{
    if (Sources.BenchmarkRunning())
        return;
    // NaN means no spread seen yet; AddResultRow raises it as rows with a run are added.
    WorstSpread = std::numeric_limits<double>::quiet_NaN();
    TZentakChallenge* C = Sources.CurrentChallenge();
    ListViewResults->clear();
    ListViewResults->setUpdatesEnabled(false);
    // The runs collected below are pointers into the manager's results, so the lock has to last
    // until the final row is built.
    Manager->Lock();
    Bracketed(
        [&] {
            if (!C)
                return;
            // Functions without a result row yet, and those without any row yet.
            TZentakChallengeFunctionArray withoutResult;
            for (int32_t i = 0; i < C->FunctionCount(); ++i)
                withoutResult.push_back(C->GetFunctions(i));
            // Two lists are needed because a validated function without a run gets its row in the
            // second pass. If A has two runs, B is only validated and C has neither, the full
            // column set gives the rows A, A, B, C.
            TZentakChallengeFunctionArray withoutRow = withoutResult;
            if (Shows(Columns, rcResult) || Shows(Columns, rcSpread) || Shows(Columns, rcSubBenchmarks)) {
                // One row per run, finished or not, in the order the runs were prepared.
                std::vector<std::pair<const TResultsRun*, TZentakChallengeFunction*>> runs;
                for (int32_t i = 0; i < C->FunctionCount(); ++i) {
                    TZentakChallengeFunction* F = C->GetFunctions(i);
                    const TResultsFunction* results = Manager->FunctionResults(C, F);
                    if (!results)
                        continue;
                    for (const std::vector<TResultsRun>* list : {&results->Runs, &results->UnfinishedRuns})
                        for (const TResultsRun& run : *list)
                            runs.emplace_back(&run, F);
                }
                // Runs were gathered function by function, finished before unfinished; Order
                // restores the sequence across functions.
                std::sort(runs.begin(), runs.end(),
                          [](const auto& a, const auto& b) { return a.first->Order < b.first->Order; });
                for (const auto& [run, F] : runs) {
                    AddResultRow(F, run);
                    // A function with several runs comes by repeatedly; erasing it again finds
                    // nothing and does no harm.
                    std::erase(withoutResult, F);
                    std::erase(withoutRow, F);
                }
            }
            if (Shows(Columns, rcValidation)) {
                for (TZentakChallengeFunction* F : withoutResult) {
                    if (F->ValidationStatus == vsNotValidated)
                        continue;
                    AddResultRow(F, nullptr);
                    std::erase(withoutRow, F);
                }
            }
            // With no per-run column shown this also covers functions that have runs, each with a
            // single row.
            for (TZentakChallengeFunction* F : withoutRow)
                AddResultRow(F, nullptr);
        },
        [&] {
            Manager->Unlock();
            ListViewResults->setUpdatesEnabled(true);
        });

    EditSpread->setText(FromText(FormatSpread(WorstSpread)));
    QPalette palette = EditSpread->palette();
    QColor background(255, 255, 255);
    QColor text(0, 0, 0);
    if (!std::isnan(WorstSpread)) {
        // A worst spread of exactly 0.01 still counts as green; 0.02 turns the edit red. With no
        // spread at all it stays black on white.
        background = WorstSpread <= 0.01 ? QColor(0, 128, 0) : QColor(255, 0, 0);
        text = QColor(255, 255, 255);
    }
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    EditSpread->setPalette(palette);
    // This source may be left empty, unlike the other two, which are called unchecked. It runs
    // after the manager is unlocked.
    if (Sources.RowsRebuilt)
        Sources.RowsRebuilt();
}

void TResultsListController::AddResultRow(TZentakChallengeFunction* function, const TResultsRun* result)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double score = nan;
    double spread = nan;
    if (result) {
        score = ReportedTotal(*result);
        // The spread belongs to the function, so all rows of its runs show the same value.
        spread = Manager->GetSpread(Sources.CurrentChallenge(), function);
        // Comparisons with NaN are false, so the first real spread needs its own test. Spreads of
        // 0.004 and then 0.02 leave 0.02, even when the spread column is hidden.
        if (!std::isnan(spread) && (std::isnan(WorstSpread) || WorstSpread < spread))
            WorstSpread = spread;
    }
    std::vector<std::string> cells;
    // Must visit the columns in the same order as RebuildResultColumns, or cells would slip under
    // the wrong captions.
    for (int column = rcAlignment; column < kResultColumnCount; ++column) {
        if (!Shows(Columns, column))
            continue;
        switch (static_cast<TResultColumn>(column)) {
        case rcName:  // the row's caption, not a cell
            break;
        case rcAlignment:
            cells.push_back(FormatAlignment(function->Address));
            break;
        case rcCategory:
            cells.push_back(CategoryName(function->Category));
            break;
        case rcAuthor:
            cells.push_back(AuthorName(function->Author));
            break;
        case rcValidation:
            cells.push_back(ValidationStatusTexts[function->ValidationStatus]);
            break;
        case rcResult:
            cells.push_back(FormatTime(score));
            break;
        case rcSpread:
            cells.push_back(FormatSpread(spread));
            break;
        case rcSubBenchmarks:
            // A run with fewer subresults than the challenge has benchmarks gives a shorter row,
            // which sorts as lacking those columns. A row without a run gets empty cells instead,
            // which count as present.
            if (result) {
                for (double x : result->SubResults)
                    cells.push_back(FormatTime(x));
            } else {
                TZentakChallenge* C = Sources.CurrentChallenge();
                cells.insert(cells.end(), static_cast<size_t>(C ? C->BenchmarkCount() : 0), std::string());
            }
            break;
        }
    }
    ListViewResults->addTopLevelItem(MakeResultRow(function->Name, cells));
}

// ---- The controller: sorting ----

int32_t TResultsListController::ListViewResultsCompare(const QTreeWidgetItem* left, const QTreeWidgetItem* right) const
{
    return CompareResultRows(*left, *right, SortColumn, Descending);
}

void TResultsListController::SortRows()
{
    std::vector<QTreeWidgetItem*> rows;
    // Taking an item hands its ownership over without deleting it; adding it back below returns it
    // to the tree. Taking from the front keeps the current order, which the stable sort preserves
    // among equal rows.
    while (ListViewResults->topLevelItemCount() > 0)
        rows.push_back(ListViewResults->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [this](const QTreeWidgetItem* left, const QTreeWidgetItem* right) {
        return ListViewResultsCompare(left, right) < 0;
    });
    for (QTreeWidgetItem* row : rows)
        ListViewResults->addTopLevelItem(row);
}

void TResultsListController::SortBy(int column)
{
    if (column == SortColumn) {
        Descending = !Descending;
    } else {
        SortColumn = column;
        Descending = false;
    }
    UpdateSortImages();
    // Moves the existing rows without reading the manager, so sorting also works while a benchmark
    // runs.
    SortRows();
}

bool TResultsListController::SortsByResult() const
{
    int shown = 0;
    for (int column = rcName; column < rcResult; ++column)
        if (Shows(Columns, column))
            ++shown;
    // The number of visible columns before the result equals its list column: name, alignment and
    // validation make 3.
    return Shows(Columns, rcResult) && SortColumn == shown;
}

std::vector<std::string> TResultsListController::SortedRowNames() const
{
    std::vector<const QTreeWidgetItem*> rows;
    for (int i = 0; i < ListViewResults->topLevelItemCount(); ++i)
        rows.push_back(ListViewResults->topLevelItem(i));
    // Sorts a list of pointers with the same comparison as SortRows, so the tree itself is left
    // untouched. A name appears once per row, hence repeatedly for a function with several runs.
    std::stable_sort(rows.begin(), rows.end(), [this](const QTreeWidgetItem* left, const QTreeWidgetItem* right) {
        return ListViewResultsCompare(left, right) < 0;
    });
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const QTreeWidgetItem* row : rows)
        names.push_back(ToText(row->text(0)));
    return names;
}

// ---- The controller: the column popup ----

QAction* TResultsListController::GetPopupMenuResultColumnsItem(int32_t index) const
{
    if (index < 0 || index >= kResultColumnCount)
        AssertionFailed("TMainForm.GetPopupMenuResultColumnsItem: column index " + std::to_string(index) +
                        " out of bounds");
    return PopupMenuResultColumnsItems[index];
}

int32_t TResultsListController::GetPopupMenuResultColumnsItemIndex(const QAction* item) const
{
    // Meant for this popup's own actions: an action without data reads as 0, the name column.
    const int32_t index = item->data().toInt();
    if (index < 0 || index >= kResultColumnCount)
        AssertionFailed("TMainForm.GetPopupMenuResultColumnsItemIndex: column index " + std::to_string(index) +
                        " out of bounds");
    return index;
}

void TResultsListController::OpenColumnsPopup(QPoint point)
{
    // The check marks are set afresh from Columns at each opening, since presets change the set
    // without touching the popup.
    for (int32_t i = 0; i < kResultColumnCount; ++i)
        GetPopupMenuResultColumnsItem(i)->setChecked(Shows(Columns, i));
    PopupMenuResultColumns->popup(ListViewResults->mapToGlobal(point));
}

void TResultsListController::ToggleColumn(QAction* item)
{
    const int32_t index = GetPopupMenuResultColumnsItemIndex(item);
    // The set decides, not the item's check mark. The rebuild that follows also resets the sort
    // column, so a column picked by header click is not kept.
    Columns.flip(static_cast<size_t>(index));
    RebuildResultColumns();
}
