// Charts of benchmark results drawn from their content (framework/BenchmarkChartContent.h): a
// horizontal bar per benchmarked function, split into its sub-benchmarks, with the range of
// repeated runs and the mean at the end of the bar. The same content draws the window's chart
// and the image files of the console.
#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QChart>
#include <QPointF>
#include <QSize>

#include "console/ChartFiles.h"
#include "framework/BenchmarkChartContent.h"

class QGraphicsSimpleTextItem;
class QHorizontalStackedBarSeries;
class QLineSeries;
class QValueAxis;

class TBenchmarkChart : public QChart {
    Q_OBJECT

public:
    explicit TBenchmarkChart(const TChartContent& content, QGraphicsItem* parent = nullptr);

    const TChartContent& Content() const { return FContent; }
    // One bar set per sub-benchmark, and one more per sub-benchmark for the functions that
    // failed validation (hatched and outlined in red) when there are such functions.
    QHorizontalStackedBarSeries* BarSeries() const { return FBars; }
    // The axis category of bar k: the axis counts from the bottom.
    int CategoryOf(int bar) const { return static_cast<int>(FContent.Bars.size()) - 1 - bar; }
    // The line from the lowest to the highest total of bar k; nullptr without two runs.
    QLineSeries* RangeMark(int bar) const { return FRangeMarks[static_cast<size_t>(bar)]; }
    QGraphicsSimpleTextItem* ValueLabel(int bar) const { return FValueLabels[static_cast<size_t>(bar)]; }
    QGraphicsSimpleTextItem* FooterItem() const { return FFooter; }
    // "No benchmark results yet" in a chart without bars; nullptr in one with bars.
    QGraphicsSimpleTextItem* EmptyNote() const { return FEmptyNote; }
    // The chart position of a value on the middle line of bar k, moved across the bar by
    // offset (in categories; the bar is 0.6 thick).
    QPointF BarPoint(int bar, double value, double offset = 0.0) const;
    // Lays the chart out now and places the labels, as the first paint would.
    void LayOutNow();

    static constexpr double kBarThickness = 0.6;

private:
    void PlaceLabels();

    TChartContent FContent;
    QHorizontalStackedBarSeries* FBars = nullptr;
    QValueAxis* FValues = nullptr;
    bool FWidening = false;
    std::vector<QLineSeries*> FRangeMarks;
    std::vector<QGraphicsSimpleTextItem*> FValueLabels;
    QGraphicsSimpleTextItem* FFooter = nullptr;
    QGraphicsSimpleTextItem* FEmptyNote = nullptr;
};

// The height a chart of this content is drawn with in an image file of the given width.
int ChartImageHeight(const TChartContent& content);
inline constexpr int kChartImageWidth = 1000;

// The charts stacked top to bottom in one image of kChartImageWidth; size receives its size.
QByteArray RenderChartImage(const std::vector<TChartContent>& contents, TChartFileFormat format, QSize* size = nullptr);
// Renders and saves atomically (EFileError on failure); the format comes from the extension.
void SaveChartImage(const std::string& fileName, const std::vector<TChartContent>& contents);
