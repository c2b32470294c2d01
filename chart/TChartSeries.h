// The base of every series of a chart: its parent chart (which owns it and draws the series
// in the order they were created), its colour, its title for the legend and its marks.
#pragma once

#include "ChartParts.h"
#include "Colour.h"

#include <string>

class TChart;

// Where a series' data lies, for axes that scale themselves.
struct SeriesExtent {
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
};

class TChartSeries {
public:
    // Adds itself to parentChart, which then owns it; with nullptr the caller owns it.
    explicit TChartSeries(TChart *parentChart);
    virtual ~TChartSeries();
    TChartSeries(const TChartSeries &) = delete;
    TChartSeries &operator=(const TChartSeries &) = delete;

    TChart *ParentChart() const { return parent_; }

    TColor SeriesColor() const { return seriesColor_; }
    void SetSeriesColor(TColor c);
    // The series' name in the legend; "Series1", "Series2", ... by default.
    std::string Title() const { return title_; }
    void SetTitle(const std::string &title);
    // Marks (value labels) are kept as a setting; this chart never draws them.
    TSeriesMarks &Marks() { return marks_; }

    // The extent of the series' data; false when it has none.
    virtual bool Extent(SeriesExtent &extent) const = 0;

protected:
    // Tells the chart that a setting changed its picture.
    void Changed() const;

private:
    friend class TChart;

    TChart *parent_;
    TColor seriesColor_ = clRed;
    std::string title_;
    TSeriesMarks marks_;
};
