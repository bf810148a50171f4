// The results area's "Findings and ranks" view: per function of a challenge its validation, the
// findings of its last extended validation, and its rank with the interval of its median total
// and the ratio to the reference routine, in the cells the ranking report prints.
#pragma once

#include <cstdint>

#include <QTreeWidget>

#include "framework/ZentakChallengeManagementUnit.h"

enum TSummaryColumn : int {
    scName,
    scValidation,
    scFindings,
    scRank,
    scMean,
    scLow,
    scHigh,
    scLevel,
    scRatio,
};
inline constexpr int kSummaryColumnCount = scRatio + 1;
extern const char* const SummaryColumnCaptions[kSummaryColumnCount];

// A list with object name "ListViewSummary", one row per function in registration order until
// a header is clicked: then it sorts by that column (numbers numerically, the same column again
// turns the order round) and keeps that sort over later refreshes.
class TResultsSummaryView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TResultsSummaryView(QWidget* parent = nullptr);

    // The rows of the challenge's functions from the manager's results; none for nullptr.
    void Refresh(const TZentakChallengeManager& manager, TZentakChallenge* challenge);

    // The column the rows sort by; -1 while they stand in registration order.
    int32_t SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FDescending; }
    void SortBy(int column);

protected:
    // The columns share the width out anew whenever the list changes size.
    void resizeEvent(QResizeEvent* event) override;

private:
    // Widths from the list's width and the names it holds.
    void FitColumns();
    void SortRows();

    int32_t FSortColumn = -1;
    bool FDescending = false;
};
