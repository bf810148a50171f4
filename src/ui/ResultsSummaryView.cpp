#include "ui/ResultsSummaryView.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>

#include "framework/ReportCompositionUnit.h"
#include "framework/UtilsUnit.h"
#include "reports/ExtendedFindings.h"
#include "ui/QtText.h"
#include "ui/ResultsList.h"

const char* const SummaryColumnCaptions[kSummaryColumnCount] = {
    "Name", "Validation", "Findings", "Rank", "Mean", "Low", "High", "Level", "Ratio to reference",
};

namespace {

// Shares of the list width.
constexpr int kColumnWeights[kSummaryColumnCount] = {6, 4, 4, 3, 4, 4, 4, 4, 4};

// What a cell sorts by, where it differs from its text: a rank's number, a level without its
// percent sign.
constexpr int kSortKeyRole = Qt::UserRole;
// A row's place in registration order, the order of equal rows.
constexpr int kOrderRole = Qt::UserRole + 1;

// "accepts an out-of-range value: 8708 in 3 groups" per kind, then the texts and the seed.
std::string FindingsToolTip(const TResultsExtendedValidation& extended)
{
    std::string tip;
    for (const auto& [kind, count] : extended.Counts) {
        tip += kind + ": " + std::to_string(count);
        const auto groups = std::count_if(extended.Groups.begin(), extended.Groups.end(),
                                          [&](const TResultsGroupCount& group) { return group.Kind == kind; });
        if (groups > 0)
            tip += " in " + std::to_string(groups) + (groups == 1 ? " group" : " groups");
        tip += "\n";
    }
    if (extended.Counts.empty())
        tip += "no findings\n";
    return tip + std::to_string(extended.Texts) + " texts, seed " + std::to_string(extended.Seed);
}

// Digits: those of the challenge's ranking, as -rk shows its means and bounds.
QTreeWidgetItem* SummaryRow(const TZentakChallengeFunction& function, const TResultsFunction* results, int order,
                            int digits)
{
    std::vector<std::string> cells(kSummaryColumnCount);
    cells[scName] = function.Name;
    cells[scValidation] = ValidationStatusTexts[function.ValidationStatus];
    auto* row = new QTreeWidgetItem;
    if (results && results->ExtendedValidation) {
        cells[scFindings] = std::to_string(CountedFindings(*results->ExtendedValidation));
        row->setToolTip(scFindings, FromText(FindingsToolTip(*results->ExtendedValidation)));
    }
    std::string rankKey;
    if (results && results->Ranking) {
        const TResultsRanking& r = *results->Ranking;
        cells[scRank] = r.Rank.empty() ? "-" : r.Rank;
        rankKey = r.Rank.rfind('=', 0) == 0 ? r.Rank.substr(1) : cells[scRank];
        const std::string note = RankingNote(*results);
        if (!note.empty())
            row->setToolTip(scRank, FromText(note));
        cells[scMean] = FormatRankingTime(r.Mean, digits);
        cells[scLow] = FormatRankingTime(r.IntervalLow, digits);
        cells[scHigh] = FormatRankingTime(r.IntervalHigh, digits);
        cells[scLevel] = FormatLevel(r.IntervalLevel);
        cells[scRatio] = FormatRatio(r.RatioToReference);
    }
    for (int column = 0; column < kSummaryColumnCount; ++column) {
        const QString text = FromText(cells[static_cast<size_t>(column)]);
        row->setText(column, text);
        row->setData(column, kSortKeyRole, text);
        if (column != scName && column != scValidation)
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    row->setData(scRank, kSortKeyRole, FromText(rankKey));
    QString level = row->text(scLevel);
    level.chop(level.endsWith('%') ? 1 : 0);
    row->setData(scLevel, kSortKeyRole, level);
    row->setData(scName, kOrderRole, order);
    return row;
}

// Cuts a caption that does not fit its section short with "...": not every style reads the
// header's elide mode, and a caption clipped at the section's edge reads as another word.
class TElidingHeaderStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != CE_HeaderLabel || !header) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The label's rectangle already leaves out the sort mark.
        const int room = header->rect.width();
        // The style draws the caption of a highlighted section bold.
        QFont bold = painter->font();
        bold.setBold(true);
        const QFontMetrics metrics = header->state & State_On ? QFontMetrics(bold) : header->fontMetrics;
        QStyleOptionHeader shown = *header;
        shown.text = metrics.elidedText(header->text, Qt::ElideRight, std::max(room, 0));
        QProxyStyle::drawControl(element, &shown, painter, widget);
    }
};

}  // namespace

TResultsSummaryView::TResultsSummaryView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("ListViewSummary");
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setColumnCount(kSummaryColumnCount);
    QStringList captions;
    for (const char* caption : SummaryColumnCaptions)
        captions << caption;
    setHeaderLabels(captions);
    // Narrow columns cut their captions short; the whole caption is in the header's tooltip.
    for (int column = 0; column < kSummaryColumnCount; ++column)
        headerItem()->setToolTip(column, captions[column]);
    QHeaderView* header = this->header();
    auto* headerStyle = new TElidingHeaderStyle;
    headerStyle->setParent(header);
    header->setStyle(headerStyle);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
}

void TResultsSummaryView::Refresh(const TZentakChallengeManager& manager, TZentakChallenge* challenge)
{
    setUpdatesEnabled(false);
    clear();
    if (challenge) {
        std::vector<const TResultsFunction*> ranked;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
            const TResultsFunction* results = manager.FunctionResults(challenge, challenge->GetFunctions(i));
            if (results && results->Ranking)
                ranked.push_back(results);
        }
        const int digits = RankingDigits(ranked);
        QList<QTreeWidgetItem*> rows;
        for (int32_t i = 0; i < challenge->FunctionCount(); ++i) {
            const TZentakChallengeFunction* function = challenge->GetFunctions(i);
            rows.append(SummaryRow(*function, manager.FunctionResults(challenge, function), i, digits));
        }
        addTopLevelItems(rows);
    }
    SortRows();
    FitColumns();
    setUpdatesEnabled(true);
}

void TResultsSummaryView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

void TResultsSummaryView::FitColumns()
{
    // The client width less a vertical scroll bar, so the columns fit also when one shows.
    const int width =
        std::max(maximumViewportSize().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), 0);
    int weights = 0;
    for (int w : kColumnWeights)
        weights += w;
    // The names are what a reader looks for: as wide as the longest, up to two fifths of the
    // list; the other columns share the rest.
    int name = width * kColumnWeights[scName] / weights;
    const QFontMetrics metrics(font());
    for (int i = 0; i < topLevelItemCount(); ++i)
        name = std::max(name, metrics.horizontalAdvance(topLevelItem(i)->text(scName)) + 12);
    name = std::min(name, width * 2 / 5);
    setColumnWidth(scName, name);
    const int rest = weights - kColumnWeights[scName];
    for (int column = scName + 1; column < kSummaryColumnCount; ++column)
        setColumnWidth(column, (width - name) * kColumnWeights[column] / rest);
}

void TResultsSummaryView::SortBy(int column)
{
    if (column < 0 || column >= kSummaryColumnCount)
        return;
    FDescending = column == FSortColumn && !FDescending;
    FSortColumn = column;
    SortRows();
}

void TResultsSummaryView::SortRows()
{
    if (FSortColumn < 0)
        return;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(FSortColumn, FDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QList<QTreeWidgetItem*> rows;
    while (topLevelItemCount() > 0)
        rows.append(takeTopLevelItem(0));
    const int column = FSortColumn;
    const bool descending = FDescending;
    std::stable_sort(rows.begin(), rows.end(), [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        int32_t r = CompareNumericOrText(ToText(a->data(column, kSortKeyRole).toString()),
                                         ToText(b->data(column, kSortKeyRole).toString()));
        if (r == 0)
            r = a->data(scName, kOrderRole).toInt() - b->data(scName, kOrderRole).toInt();
        return descending ? r > 0 : r < 0;
    });
    addTopLevelItems(rows);
}
