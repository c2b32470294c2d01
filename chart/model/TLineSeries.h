// A line series: a polyline through (x, y) values in the order they were added, in the series'
// colour, with a width, a style and optional point marks; a value that is not finite leaves a
// gap. Appending costs O(1) amortised, and a chart on screen repaints at the screen's pace while
// values arrive, however fast they come.
#pragma once

#include "model/TChartSeries.h"

#include <cstddef>
#include <vector>

class TLineSeries : public TChartSeries {
public:
    explicit TLineSeries(SeriesHost *parentChart);

    void AddXY(double x, double y);
    // Appends count values at once, told to the chart once.
    void addBlock(const double *xs, const double *ys, std::size_t count);
    void Clear();
    int Count() const { return static_cast<int>(xs_.size()); }
    // Raise Exception for an index out of 0 .. Count() - 1.
    double XValue(int index) const;
    double YValue(int index) const;

    // In logical pixels, 0 .. 100 (0 is the thinnest line the output has); 2 by default.
    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int pixels);
    TPenStyle lineStyle() const { return lineStyle_; }
    void setLineStyle(TPenStyle style);
    // How much of what lies below shows through the line, 0 (none) .. 100 (all).
    int transparency() const { return transparency_; }
    void setTransparency(int percent);
    // Marks at the values; hidden by default.
    TSeriesPointer &Pointer() { return pointer_; }
    const TSeriesPointer &Pointer() const { return pointer_; }

    bool dataExtent(DataExtent &extent) const override;
    void paint(SeriesCanvas &canvas) const override;
    std::size_t valueCount() const override { return xs_.size(); }
    // Known for a solid line without marks whose x values ascend (a curve as it grows): what
    // lies right of the first appended value's column, less the line's width and a pixel.
    bool appendedArea(const SeriesCanvas &canvas, std::size_t since,
                      CanvasRect &area) const override;
    // Leaves out the stretches of the line that end left of area by more than its width.
    void paintWithin(SeriesCanvas &canvas, const CanvasRect &area) const override;
    // A short line through the middle of the box, with a mark when the line has marks.
    void paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const override;

private:
    void take(double x, double y);
    // Paints the line's stretches, leaving out the points of each that lie left of `from`
    // with the next one (all of a stretch that does); the marks.
    void paintFrom(SeriesCanvas &canvas, double from) const;
    // The line's width in device pixels, at least one.
    double deviceWidth(const SeriesCanvas &canvas) const;

    std::vector<double> xs_;
    std::vector<double> ys_;
    // Of the finite values only, kept as they come so that a layout never scans them.
    DataExtent extent_ = DataExtent::empty();
    bool hasExtent_ = false;
    // Whether the finite x values never decrease, in the order they came.
    bool ascending_ = true;
    int lineWidth_ = 2;
    TPenStyle lineStyle_ = psSolid;
    int transparency_ = 0;
    TSeriesPointer pointer_;
};
