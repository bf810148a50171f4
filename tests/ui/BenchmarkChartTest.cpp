// The benchmark chart drawn from fixed content: two runs of most functions, one function that
// failed validation and one whose runs failed. The chart is checked through its series and by
// the pixels it draws; what the content holds is tested in BenchmarkChartContentTest.
#include "ui/BenchmarkChartUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <QXmlStreamReader>

#include "support/QtApplication.h"
#include "ui/QtText.h"

// Failure messages show Qt texts as text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

[[maybe_unused]] testing::Environment* const QtEnvironment =
    testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

const char* const kFooter = "CPU: Test processor, 1000.0 MHz   Generated on: 1.2.2003 04:05:06   DizEZ 0.7.2";

TChartBar Bar(const std::string& name, int32_t runs, int32_t failedRuns, double mean, double lowest, double highest,
              std::vector<double> segments, bool failedValidation = false)
{
    TChartBar bar;
    bar.Name = name;
    bar.Runs = runs;
    bar.FailedRuns = failedRuns;
    bar.Mean = mean;
    bar.Lowest = lowest;
    bar.Highest = highest;
    bar.Segments = std::move(segments);
    bar.FailedValidation = failedValidation;
    return bar;
}

TChartContent MakeContent(const std::string& title, std::vector<std::string> segments, std::vector<TChartBar> bars)
{
    TChartContent content;
    content.Title = title;
    content.Footer = kFooter;
    content.SegmentNames = std::move(segments);
    content.Bars = std::move(bars);
    return content;
}

// Bars as the chart content gathers them, top to bottom: Quick 63 (60, 66), Middle 110 (100,
// 120; failed validation), Slow 240 (one run), Broken: two failed runs.
class BenchmarkChartTest : public testing::Test {
protected:
    static TChartContent Content()
    {
        const double nan = std::nan("");
        return MakeContent("Fixed (v 1.2)", {"SubBench 1", "SubBench 2"},
                           {Bar("Quick", 2, 0, 63.0, 60.0, 66.0, {42.0, 21.0}),
                            Bar("Middle", 2, 0, 110.0, 100.0, 120.0, {65.0, 45.0}, true),
                            Bar("Slow", 1, 0, 240.0, 240.0, 240.0, {150.0, 90.0}),
                            Bar("Broken", 0, 2, nan, nan, nan, {})});
    }
    static TChartContent OtherContent()
    {
        return MakeContent("Other (v 1.2)", {"SubBench 1", "SubBench 2"},
                           {Bar("Elsewhere", 1, 0, 2.0, 2.0, 2.0, {1.0, 1.0})});
    }
};

// The chart's series and axes say what its bars show, top to bottom.
TEST_F(BenchmarkChartTest, SeriesCarryTheBarsTopToBottom)
{
    // In a scene, as drawn, so that the legend shows its markers.
    QGraphicsScene scene;
    auto* drawn = new TBenchmarkChart(Content());
    scene.addItem(drawn);
    drawn->setGeometry(QRectF(0, 0, 600, 300));
    drawn->LayOutNow();
    TBenchmarkChart& chart = *drawn;
    auto* names = qobject_cast<QBarCategoryAxis*>(chart.axes(Qt::Vertical).value(0));
    ASSERT_NE(names, nullptr);
    // The category axis counts from the bottom.
    EXPECT_EQ(names->categories(), (QStringList{"Broken", "Slow", "Middle", "Quick"}));
    QHorizontalStackedBarSeries* series = chart.BarSeries();
    const QList<QBarSet*> sets = series->barSets();
    // Two plain sets, then the two hatched ones of the failed validation.
    ASSERT_EQ(sets.size(), 4);
    const double means[] = {63.0, 110.0, 240.0, 0.0};
    for (int bar = 0; bar < 4; ++bar) {
        const int category = chart.CategoryOf(bar);
        double length = 0.0;
        double hatched = 0.0;
        for (int s = 0; s < sets.size(); ++s) {
            length += sets[s]->at(category);
            if (s >= 2)
                hatched += sets[s]->at(category);
        }
        EXPECT_DOUBLE_EQ(length, means[bar]) << bar;
        // Only the function that failed validation is drawn in the hatched sets.
        EXPECT_DOUBLE_EQ(hatched, bar == 1 ? 110.0 : 0.0) << bar;
    }
    // Quick's parts in proportion of its mean sub-results.
    EXPECT_DOUBLE_EQ(sets[0]->at(chart.CategoryOf(0)), 42.0);
    EXPECT_DOUBLE_EQ(sets[1]->at(chart.CategoryOf(0)), 21.0);
    EXPECT_EQ(sets[2]->brush().style(), Qt::BDiagPattern);
    EXPECT_EQ(sets[0]->brush().style(), Qt::SolidPattern);

    // Range marks only where there are two runs, from the lowest to the highest total.
    const bool hasRange[] = {true, true, false, false};
    for (int bar = 0; bar < 4; ++bar) {
        QLineSeries* mark = chart.RangeMark(bar);
        ASSERT_EQ(mark != nullptr, hasRange[bar]) << bar;
        if (!mark)
            continue;
        double lo = 1e9;
        double hi = -1e9;
        for (const QPointF& p : mark->points()) {
            lo = std::min(lo, p.x());
            hi = std::max(hi, p.x());
            EXPECT_NEAR(p.y(), chart.CategoryOf(bar), 0.2);
        }
        EXPECT_DOUBLE_EQ(lo, bar == 0 ? 60.0 : 100.0);
        EXPECT_DOUBLE_EQ(hi, bar == 0 ? 66.0 : 120.0);
    }
    EXPECT_EQ(chart.series().size(), 3);

    const std::string labels[] = {"63", "110", "240", "failed (2 runs)"};
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ(ToText(chart.ValueLabel(bar)->text()), labels[bar]);

    QStringList legend;
    for (QLegendMarker* marker : chart.legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    EXPECT_EQ(legend, (QStringList{"SubBench 1", "SubBench 2", "failed validation", "range of runs"}));
    EXPECT_EQ(ToText(chart.title()), "Fixed (v 1.2)");
}

TEST_F(BenchmarkChartTest, AChartWithoutFailuresOrRepeatsHasNoLegendEntriesForThem)
{
    QGraphicsScene scene;
    auto* chart = new TBenchmarkChart(
        MakeContent("Plain (v 1.2)", {"SubBench 1"},
                    {Bar("One", 1, 0, 5.0, 5.0, 5.0, {5.0}), Bar("Two", 1, 0, 9.0, 9.0, 9.0, {9.0})}));
    scene.addItem(chart);
    chart->setGeometry(QRectF(0, 0, 600, 300));
    chart->LayOutNow();
    EXPECT_EQ(chart->BarSeries()->barSets().size(), 1);
    EXPECT_EQ(chart->series().size(), 1);
    QStringList legend;
    for (QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    EXPECT_EQ(legend, QStringList{"SubBench 1"});
}

// A ranked function's name carries its rank and its mark is the interval; the legend tells the
// interval marks from the ranges of the functions with too few runs for a rank.
TEST_F(BenchmarkChartTest, RanksBeforeTheNamesAndALegendEntryForTheIntervals)
{
    TChartBar ranked = Bar("Ranked", 5, 0, 50.0, 48.0, 53.0, {50.0});
    ranked.Rank = "=1";
    ranked.IntervalMark = true;
    TChartBar other = ranked;
    other.Name = "Other";
    other.Lowest = 47.0;
    TChartContent content =
        MakeContent("Ranked (v 1.2)", {"SubBench 1"}, {ranked, other, Bar("Few", 2, 0, 70.0, 60.0, 80.0, {70.0})});
    content.IntervalLegend = "interval of the median, 93.75 %";
    QGraphicsScene scene;
    auto* chart = new TBenchmarkChart(content);
    scene.addItem(chart);
    chart->setGeometry(QRectF(0, 0, 600, 300));
    chart->LayOutNow();
    auto* names = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(names, nullptr);
    // The axis lists bottom to top.
    EXPECT_EQ(names->categories(), (QStringList{"Few", "=1 Other", "=1 Ranked"}));
    QLineSeries* mark = chart->RangeMark(0);
    ASSERT_NE(mark, nullptr);
    double lo = 1e9;
    double hi = -1e9;
    for (const QPointF& p : mark->points()) {
        lo = std::min(lo, p.x());
        hi = std::max(hi, p.x());
    }
    EXPECT_DOUBLE_EQ(lo, 48.0);
    EXPECT_DOUBLE_EQ(hi, 53.0);
    QStringList legend;
    for (QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    EXPECT_EQ(legend, (QStringList{"SubBench 1", "interval of the median, 93.75 %", "range of runs"}));
}

// ---- Pixels ----

bool IsBarColour(QColor c)
{
    return c.hsvSaturation() > 60 && c.value() > 60 && !(c.red() > 150 && c.green() < 80 && c.blue() < 80);
}

bool IsFailureRed(QColor c)
{
    return c.red() > 150 && c.green() < 80 && c.blue() < 80;
}

bool IsRangeGrey(QColor c)
{
    return c.hsvSaturation() < 30 && c.value() < 110;
}

// The chart drawn as the image files draw it, without smoothing so that colours stay exact.
class TDrawnChart {
public:
    explicit TDrawnChart(const TChartContent& content) : Chart(new TBenchmarkChart(content))
    {
        Scene.addItem(Chart);
        Chart->setGeometry(QRectF(0, 0, kChartImageWidth, ChartImageHeight(content)));
        Chart->LayOutNow();
        Image = QImage(kChartImageWidth, ChartImageHeight(content), QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter painter(&Image);
        Scene.render(&painter, QRectF(Image.rect()), QRectF(Image.rect()));
    }

    // The pixel row through bar b, offset across it in categories.
    int Row(int bar, double offset) const { return qRound(Chart->BarPoint(bar, 0.0, offset).y()); }
    int Column(int bar, double value) const { return qRound(Chart->BarPoint(bar, value).x()); }
    QColor At(int x, int y) const { return Image.pixelColor(x, y); }
    // Bar-coloured pixels in a row from the plot's left edge on, without a gap.
    int BarLength(int row) const
    {
        const int left = qRound(Chart->plotArea().left()) + 1;
        int x = left;
        while (x < Image.width() && IsBarColour(At(x, row)))
            ++x;
        return x - left;
    }
    int Count(int row, int from, int to, bool (*match)(QColor)) const
    {
        int n = 0;
        for (int x = from; x <= to; ++x)
            n += match(At(x, row)) ? 1 : 0;
        return n;
    }

    QGraphicsScene Scene;
    TBenchmarkChart* Chart;
    QImage Image;
};

TEST_F(BenchmarkChartTest, DrawnBarLengthsAreProportionalToTheMeans)
{
    TDrawnChart drawn(Content());
    EXPECT_TRUE(SaveScreenshot(QPixmap::fromImage(drawn.Image), "BenchmarkChartFixed"));
    auto* values = qobject_cast<QValueAxis*>(drawn.Chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(values, nullptr);
    const double width = drawn.Chart->plotArea().width();
    // Off the middle line, where the range mark runs.
    const int quick = drawn.BarLength(drawn.Row(0, 0.22));
    const int slow = drawn.BarLength(drawn.Row(2, 0.22));
    EXPECT_NEAR(quick, width * 63.0 / values->max(), 2.0);
    EXPECT_NEAR(slow, width * 240.0 / values->max(), 2.0);
    EXPECT_NEAR(static_cast<double>(slow) / quick, 240.0 / 63.0, 0.1);
    // The two parts of Quick: 42 of its 63 in the first colour.
    const int left = qRound(drawn.Chart->plotArea().left());
    const QColor first = drawn.At(left + 3, drawn.Row(0, 0.22));
    const QColor second = drawn.At(left + quick - 3, drawn.Row(0, 0.22));
    EXPECT_NE(first, second);
    int firstLength = 0;
    while (drawn.At(left + 1 + firstLength, drawn.Row(0, 0.22)) == first)
        ++firstLength;
    EXPECT_NEAR(firstLength, quick * 42.0 / 63.0, 2.0);

    // The failed validation: hatched, so no solid run of colour, and outlined in red along its
    // whole length; no other bar has red on it.
    const int middleTop = drawn.Row(1, TBenchmarkChart::kBarThickness / 2.0);
    int redTop = 0;
    for (int y = middleTop - 2; y <= middleTop + 2; ++y)
        redTop = std::max(redTop, drawn.Count(y, left, drawn.Column(1, 110.0), &IsFailureRed));
    EXPECT_GT(redTop, 0.9 * width * 110.0 / values->max());
    EXPECT_LT(drawn.BarLength(drawn.Row(1, 0.22)), 0.5 * width * 110.0 / values->max());
    for (int bar : {0, 2})
        for (double offset : {-0.3, 0.0, 0.3})
            EXPECT_EQ(
                drawn.Count(drawn.Row(bar, offset), left, drawn.Column(bar, bar == 0 ? 60.0 : 239.0), &IsFailureRed), 0)
                << bar << " " << offset;

    // The failed run: no bar at all, only its label in red right at the axis.
    EXPECT_EQ(drawn.Count(drawn.Row(3, 0.22), left + 1, left + 400, &IsBarColour), 0);
    EXPECT_GT(drawn.Count(drawn.Row(3, 0.0), left + 1, left + 60, &IsFailureRed), 0);

    // Range marks: Quick's line runs past its bar end to 66 on the middle line and not beside
    // it; Slow with one run has nothing past its end.
    const int from = drawn.Column(0, 63.0) + 2;
    const int to = drawn.Column(0, 66.0) - 2;
    ASSERT_GT(to, from);
    // A thin line lands on the pixel row above or below the exact middle.
    int line = 0;
    for (int dy = -1; dy <= 1; ++dy)
        line = std::max(line, drawn.Count(drawn.Row(0, 0.0) + dy, from, to, &IsRangeGrey));
    EXPECT_EQ(line, to - from + 1);
    EXPECT_EQ(drawn.Count(drawn.Row(0, 0.3), from, to, &IsRangeGrey), 0);
    const int slowEnd = drawn.Column(2, 240.0);
    for (int dy = -1; dy <= 1; ++dy)
        EXPECT_EQ(drawn.Count(drawn.Row(2, 0.0) + dy, slowEnd + 2, slowEnd + 4, &IsRangeGrey), 0);
}

// An image's height leaves every axis its labels, with one bar as with several, and a name in
// markup shows as written (the chart's titles and axis labels are rich text).
TEST_F(BenchmarkChartTest, AxisLabelsAreWholeAndShowNamesAsWritten)
{
    for (size_t bars : {1u, 4u}) {
        SCOPED_TRACE(bars);
        TChartContent content = Content();
        content.Title = "<b>Fixed</b> (v 1.2)";
        content.Bars.resize(bars);
        content.Bars[0].Name = "<i>Quick</i> & co";
        TDrawnChart drawn(content);
        QStringList labels;
        for (QGraphicsItem* item : drawn.Scene.items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
                labels << text->toPlainText();
        for (const QString& label : labels)
            EXPECT_FALSE(label.contains(QChar(0x2026)) || label.contains("...")) << label.toStdString();
        EXPECT_TRUE(labels.contains("0")) << labels.join(" | ").toStdString();
        EXPECT_TRUE(labels.contains("<i>Quick</i> & co")) << labels.join(" | ").toStdString();
        EXPECT_TRUE(labels.contains("<b>Fixed</b> (v 1.2)")) << labels.join(" | ").toStdString();
    }
}

// The value labels stand after their bars (and range marks) inside the chart, apart from each
// other, and the footer fits the chart's width at the window's size too.
TEST_F(BenchmarkChartTest, LabelsStayClearOfBarsAndEachOther)
{
    for (const QSizeF size : {QSizeF(kChartImageWidth, ChartImageHeight(Content())), QSizeF(455, 318)}) {
        QGraphicsScene scene;
        auto* chart = new TBenchmarkChart(Content());
        scene.addItem(chart);
        chart->setGeometry(QRectF(QPointF(0, 0), size));
        chart->LayOutNow();
        std::vector<QRectF> boxes;
        for (int bar = 0; bar < 4; ++bar) {
            const QRectF box = chart->ValueLabel(bar)->sceneBoundingRect();
            const TChartBar& b = chart->Content().Bars[static_cast<size_t>(bar)];
            const double end = b.HasBar() ? std::max(b.Mean, b.Highest) : 0.0;
            EXPECT_GT(box.left(), chart->BarPoint(bar, end).x()) << bar;
            EXPECT_LE(box.right(), size.width()) << bar;
            for (const QRectF& other : boxes)
                EXPECT_FALSE(box.intersects(other)) << bar;
            boxes.push_back(box);
        }
        const QRectF footer = chart->FooterItem()->sceneBoundingRect();
        EXPECT_LE(footer.right(), size.width());
        EXPECT_LE(footer.bottom(), size.height());
        EXPECT_GE(footer.top(), chart->plotArea().bottom());
        EXPECT_TRUE(chart->FooterItem()->text().startsWith("CPU: Test processor"));
    }
}

// Several challenges stack into one image of the file width; the SVG holds every name as text.
TEST_F(BenchmarkChartTest, ImageFilesStackTheCharts)
{
    const TChartContent first = Content();
    const TChartContent second = OtherContent();
    QSize size;
    const QByteArray png = RenderChartImage({first, second}, cfPNG, &size);
    EXPECT_EQ(size, QSize(kChartImageWidth, ChartImageHeight(first) + ChartImageHeight(second)));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    EXPECT_EQ(image.size(), size);

    const QByteArray svg = RenderChartImage({first, second}, cfSVG);
    QXmlStreamReader reader(svg);
    QString text;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    for (const char* name : {"Quick", "Middle", "Slow", "Broken", "Elsewhere", "Fixed (v 1.2)", "Other (v 1.2)"})
        EXPECT_TRUE(text.contains(name)) << name;
}

}  // namespace
