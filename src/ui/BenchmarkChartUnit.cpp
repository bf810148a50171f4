#include "ui/BenchmarkChartUnit.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSet>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QValueAxis>

#include "platform/AtomicFileSave.h"
#include "ui/QtText.h"

namespace {

// Sub-benchmark colours, told apart also in grey print; red is kept for failures.
const QColor kSegmentColours[] = {
    QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0x59, 0xa1, 0x4f), QColor(0xb0, 0x7a, 0xa1),
    QColor(0x76, 0xb7, 0xb2), QColor(0xed, 0xc9, 0x48), QColor(0x9c, 0x75, 0x5f), QColor(0xba, 0xb0, 0xac),
};
const QColor kFailureColour(0xc8, 0x10, 0x10);
const QColor kRangeColour(0x30, 0x30, 0x30);
const QColor kFooterColour(0x50, 0x50, 0x50);

// Pixel room of the parts of a chart around its bars, for the image height.
constexpr int kChartChromeHeight = 150;
constexpr int kPixelsPerBar = 34;
// Between the end of a bar (or of its range mark) and its value.
constexpr qreal kLabelGap = 6.0;
constexpr int kFooterRoom = 22;

// An axis end of 1, 2, 2.5 or 5 times a power of ten steps, at or above the target, in at
// most six steps; the tick count goes with it.
void SetNiceRange(QValueAxis* axis, double target)
{
    if (!(target > 0.0)) {
        axis->setRange(0.0, 1.0);
        axis->setTickCount(2);
        return;
    }
    const double power = std::pow(10.0, std::floor(std::log10(target / 6.0)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0}) {
        const double step = factor * power;
        const double steps = std::ceil(target / step - 1e-9);
        if (steps <= 6.0) {
            axis->setRange(0.0, steps * step);
            axis->setTickCount(static_cast<int>(steps) + 1);
            return;
        }
    }
}

std::string BarLabel(const TChartBar& bar)
{
    if (!bar.HasBar())
        return bar.FailedRuns > 1 ? "failed (" + std::to_string(bar.FailedRuns) + " runs)" : "failed";
    std::string text = FormatTime(bar.Mean);
    if (bar.FailedRuns > 0)
        text += ", " + std::to_string(bar.FailedRuns) + (bar.FailedRuns == 1 ? " run" : " runs") + " failed";
    return text;
}

QFont ChartFont(qreal points, bool bold = false)
{
    QFont font(QStringList{"DejaVu Sans", "Sans Serif"});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void HideLegendMarkers(QLegend* legend, QAbstractSeries* series)
{
    for (QLegendMarker* marker : legend->markers(series))
        marker->setVisible(false);
}

}  // namespace

// ---- The chart ----

TBenchmarkChart::TBenchmarkChart(const TChartContent& content, QGraphicsItem* parent)
    : QChart(parent), FContent(content)
{
    setBackgroundRoundness(0);
    // The background fills the chart's whole place, in a view as in a file.
    layout()->setContentsMargins(0, 0, 0, 0);
    // The title and the axis labels are rich text: a name such as "<b>" must show as written.
    setTitle(FromText(content.Title).toHtmlEscaped());
    setTitleFont(ChartFont(11, true));
    setMargins(QMargins(8, 10, 14, kFooterRoom));
    legend()->setAlignment(Qt::AlignBottom);
    legend()->setFont(ChartFont(8));

    const size_t n = content.Bars.size();
    const size_t m = content.SegmentNames.size();
    const bool anyFailedValidation = std::any_of(content.Bars.begin(), content.Bars.end(),
                                                 [](const TChartBar& b) { return b.HasBar() && b.FailedValidation; });

    FBars = new QHorizontalStackedBarSeries(this);
    FBars->setObjectName("Bars");
    FBars->setBarWidth(kBarThickness);
    // Passed functions draw in the plain sets, those that failed validation in the hatched ones;
    // each bar's parts are zero in the sets of the other kind.
    for (int failedKind = 0; failedKind < (anyFailedValidation ? 2 : 1); ++failedKind) {
        for (size_t k = 0; k < m; ++k) {
            const QColor colour = kSegmentColours[k % std::size(kSegmentColours)];
            auto* set = new QBarSet(FromText(content.SegmentNames[k]) + (failedKind ? " (failed validation)" : ""));
            set->setObjectName(failedKind ? "FailedValidationSet" : "Set");
            if (failedKind) {
                set->setBrush(QBrush(colour, Qt::BDiagPattern));
                set->setPen(QPen(kFailureColour, 2.0));
            } else {
                set->setBrush(colour);
                set->setPen(QPen(colour.darker(130), 1.0));
            }
            // Bottom to top on the axis, so the first bar is on top.
            for (size_t b = n; b-- > 0;) {
                const TChartBar& bar = content.Bars[b];
                const bool mine = bar.HasBar() && bar.FailedValidation == (failedKind == 1);
                set->append(mine && k < bar.Segments.size() ? bar.Segments[k] : 0.0);
            }
            FBars->append(set);
        }
    }
    addSeries(FBars);

    QStringList categories;
    for (size_t b = n; b-- > 0;)
        categories << FromText(content.Bars[b].Label()).toHtmlEscaped();
    auto* names = new QBarCategoryAxis(this);
    names->setObjectName("Functions");
    names->append(categories);
    names->setLabelsFont(ChartFont(8));
    names->setGridLineVisible(false);
    addAxis(names, Qt::AlignLeft);
    FBars->attachAxis(names);

    double extent = 0.0;
    for (const TChartBar& bar : content.Bars)
        if (bar.HasBar())
            extent = std::max({extent, bar.Mean, bar.Highest});
    auto* values = FValues = new QValueAxis(this);
    values->setObjectName("Totals");
    // Room after the longest bar for its value.
    SetNiceRange(values, extent * 1.12);
    values->setLabelFormat("%.0f");
    values->setLabelsFont(ChartFont(8));
    values->setTitleText("Benchmark result (lower is faster)");
    values->setTitleFont(ChartFont(8));
    addAxis(values, Qt::AlignBottom);
    FBars->attachAxis(values);

    // The range marks: a line from the lowest to the highest total with an end stroke at each.
    FRangeMarks.assign(n, nullptr);
    for (size_t b = 0; b < n; ++b) {
        const TChartBar& bar = content.Bars[b];
        if (!bar.HasRange())
            continue;
        const double y = CategoryOf(static_cast<int>(b));
        constexpr double cap = 0.16;
        auto* mark = new QLineSeries(this);
        mark->setObjectName("RangeMark");
        mark->setPen(QPen(kRangeColour, 1.5));
        *mark << QPointF(bar.Lowest, y - cap) << QPointF(bar.Lowest, y + cap) << QPointF(bar.Lowest, y)
              << QPointF(bar.Highest, y) << QPointF(bar.Highest, y + cap) << QPointF(bar.Highest, y - cap);
        addSeries(mark);
        mark->attachAxis(values);
        mark->attachAxis(names);
        FRangeMarks[b] = mark;
    }

    // One legend entry per sub-benchmark, one for the failed validations, one for the range.
    if (anyFailedValidation) {
        const QList<QBarSet*> sets = FBars->barSets();
        for (size_t k = 0; k < m; ++k) {
            QLegendMarker* marker = legend()->markers(FBars)[static_cast<qsizetype>(m + k)];
            if (k > 0) {
                marker->setVisible(false);
                continue;
            }
            marker->setLabel("failed validation");
            marker->setBrush(QBrush(QColor(0x80, 0x80, 0x80), Qt::BDiagPattern));
            marker->setPen(QPen(kFailureColour, 2.0));
        }
    }
    // One entry for the intervals of ranked functions and one for the ranges of the others.
    bool rangeShown = false;
    bool intervalShown = false;
    for (size_t b = 0; b < n; ++b) {
        QLineSeries* mark = FRangeMarks[b];
        if (!mark)
            continue;
        bool& shown = content.Bars[b].IntervalMark ? intervalShown : rangeShown;
        if (shown) {
            HideLegendMarkers(legend(), mark);
        } else {
            shown = true;
            for (QLegendMarker* marker : legend()->markers(mark))
                marker->setLabel(content.Bars[b].IntervalMark ? FromText(content.IntervalLegend)
                                                              : QString("range of runs"));
        }
    }

    for (size_t b = 0; b < n; ++b) {
        const TChartBar& bar = content.Bars[b];
        auto* label = new QGraphicsSimpleTextItem(FromText(BarLabel(bar)), this);
        label->setFont(ChartFont(8, bar.FailedValidation || !bar.HasBar()));
        label->setBrush(bar.FailedValidation || !bar.HasBar() ? kFailureColour : QColor(0, 0, 0));
        label->setZValue(10);
        FValueLabels.push_back(label);
    }
    if (n == 0) {
        FEmptyNote = new QGraphicsSimpleTextItem("No benchmark results yet", this);
        FEmptyNote->setFont(ChartFont(9));
        FEmptyNote->setBrush(kFooterColour);
    }
    FFooter = new QGraphicsSimpleTextItem(this);
    FFooter->setFont(ChartFont(7.5));
    FFooter->setBrush(kFooterColour);
    FFooter->setZValue(10);

    connect(this, &QChart::plotAreaChanged, this, [this] { PlaceLabels(); });
    connect(this, &QGraphicsWidget::geometryChanged, this, [this] { PlaceLabels(); });
}

QPointF TBenchmarkChart::BarPoint(int bar, double value, double offset) const
{
    // QChart maps only through a non-const chart; mapping changes nothing.
    return const_cast<TBenchmarkChart*>(this)->mapToPosition(QPointF(value, CategoryOf(bar) + offset), FBars);
}

void TBenchmarkChart::LayOutNow()
{
    if (layout())
        layout()->activate();
    PlaceLabels();
}

void TBenchmarkChart::PlaceLabels()
{
    // Room after the longest bar for its value: the axis grows when a value would stand out of
    // the chart. The plot keeps its width, so one step settles it.
    const QRectF plot = plotArea();
    if (FValues && !FWidening && plot.width() > 0.0) {
        double needed = FValues->max();
        for (size_t b = 0; b < FContent.Bars.size(); ++b) {
            const TChartBar& bar = FContent.Bars[b];
            if (!bar.HasBar())
                continue;
            const double end = std::max(bar.Mean, bar.HasRange() ? bar.Highest : bar.Mean);
            const qreal room = rect().right() - 4.0 - plot.left() - kLabelGap - FValueLabels[b]->boundingRect().width();
            if (room > 0.0)
                needed = std::max(needed, end * plot.width() / room);
        }
        if (needed > FValues->max()) {
            FWidening = true;
            SetNiceRange(FValues, needed);
            FWidening = false;
        }
    }
    for (size_t b = 0; b < FContent.Bars.size(); ++b) {
        const TChartBar& bar = FContent.Bars[b];
        const double end = bar.HasBar() ? std::max(bar.Mean, bar.HasRange() ? bar.Highest : bar.Mean) : 0.0;
        const QPointF at = BarPoint(static_cast<int>(b), end);
        QGraphicsSimpleTextItem* label = FValueLabels[b];
        const QRectF box = label->boundingRect();
        label->setPos(at.x() + kLabelGap, at.y() - box.height() / 2.0);
    }
    if (FEmptyNote) {
        const QRectF box = FEmptyNote->boundingRect();
        FEmptyNote->setPos(plot.center().x() - box.width() / 2.0, plot.center().y() - box.height() / 2.0);
    }
    const QRectF area = rect();
    const QFontMetricsF metrics(FFooter->font());
    const qreal room = area.width() - 16.0;
    FFooter->setText(metrics.elidedText(FromText(FContent.Footer), Qt::ElideRight, std::max<qreal>(room, 0.0)));
    FFooter->setPos(area.left() + 8.0, area.bottom() - kFooterRoom + (kFooterRoom - metrics.height()) / 2.0);
}

// ---- Image files ----

int ChartImageHeight(const TChartContent& content)
{
    // Below the room of two bars the value axis has no height left for its labels.
    return kChartChromeHeight + kPixelsPerBar * static_cast<int>(std::max<size_t>(content.Bars.size(), 2));
}

QByteArray RenderChartImage(const std::vector<TChartContent>& contents, TChartFileFormat format, QSize* size)
{
    QGraphicsScene scene;
    int height = 0;
    std::vector<int> seams;
    for (const TChartContent& content : contents) {
        auto* chart = new TBenchmarkChart(content);
        scene.addItem(chart);
        const int h = ChartImageHeight(content);
        chart->setGeometry(QRectF(0, height, kChartImageWidth, h));
        chart->LayOutNow();
        if (height > 0)
            seams.push_back(height);
        height += h;
    }
    // A rule between two charts, so that a footer is not read as the next chart's.
    for (int y : seams)
        scene.addLine(QLineF(8.0, y + 0.5, kChartImageWidth - 8.0, y + 0.5), QPen(QColor(0xb0, 0xb0, 0xb0), 1.0));
    height = std::max(height, 1);
    const QRectF area(0, 0, kChartImageWidth, height);
    scene.setSceneRect(area);
    if (size)
        *size = QSize(kChartImageWidth, height);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == cfSVG) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(kChartImageWidth, height));
        generator.setViewBox(area);
        generator.setTitle("DizEZ benchmark results");
        QPainter painter(&generator);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(area, Qt::white);
        scene.render(&painter, area, area);
    } else {
        QImage image(kChartImageWidth, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            scene.render(&painter, area, area);
        }
        image.save(&buffer, "PNG");
    }
    return bytes;
}

void SaveChartImage(const std::string& fileName, const std::vector<TChartContent>& contents)
{
    const QByteArray bytes = RenderChartImage(contents, ChartFileFormatOf(fileName));
    SaveFileAtomically(fileName, bytes.constData(), static_cast<size_t>(bytes.size()));
}
