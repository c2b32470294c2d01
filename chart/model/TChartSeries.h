// The base of every series of a chart: its parent chart (which owns it and draws the series
// in the order they were created), its colour, its title for the legend and its marks. A series
// reaches its chart only through SeriesHost.
#pragma once

#include "Colour.h"
#include "model/ChartParts.h"
#include "model/DataExtent.h"
#include "model/SeriesHost.h"

#include <string>
#include <utility>

class TChartShape;

class TChartSeries {
public:
    // Adds itself to parentChart (a TChart or a ChartModel), which then owns it; with nullptr
    // the caller owns it.
    explicit TChartSeries(SeriesHost *parentChart);
    virtual ~TChartSeries();
    TChartSeries(const TChartSeries &) = delete;
    TChartSeries &operator=(const TChartSeries &) = delete;

    SeriesHost *ParentChart() const { return parent_; }

    TColor SeriesColor() const { return seriesColor_; }
    void SetSeriesColor(TColor c);
    // The series' name in the legend; "Series1", "Series2", ... by default.
    std::string Title() const { return title_; }
    void SetTitle(const std::string &title);
    // Marks (value labels) are kept as a setting; this chart never draws them.
    TSeriesMarks &Marks() { return marks_; }

    // The extent of the series' data; false when it has none.
    virtual bool dataExtent(DataExtent &extent) const = 0;

    // What kind of series this is, for the chart's layout and painting; null when it is not.
    virtual const TPointSeries *asPointSeries() const { return nullptr; }
    virtual const TChartShape *asShape() const { return nullptr; }
    TPointSeries *asPointSeries()
    {
        return const_cast<TPointSeries *>(std::as_const(*this).asPointSeries());
    }

protected:
    // Tells the chart that a setting changed its picture.
    void changed() const;

private:
    SeriesHost *parent_;
    TColor seriesColor_ = clRed;
    std::string title_;
    TSeriesMarks marks_;
};
