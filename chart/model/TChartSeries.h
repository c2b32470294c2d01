// The base of every series of a chart: its parent chart (which owns it and draws the series
// in the order they were created), its colour, its title for the legend, whether it is shown,
// and its marks. A series reaches its chart only through SeriesHost. Each kind paints itself and
// its legend mark through a SeriesCanvas; the point series alone is drawn as pixels besides
// (render/PointsLayer), for its millions of points.
#pragma once

#include "Colour.h"
#include "model/ChartParts.h"
#include "model/DataExtent.h"
#include "model/SeriesHost.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class SeriesCanvas;
struct CanvasRect;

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
    // A hidden series is neither drawn nor listed in the legend, nor does it set the automatic
    // axes' ranges.
    bool Visible() const { return visible_; }
    void SetVisible(bool v);

    // The extent of the series' data; false when it has none.
    virtual bool dataExtent(DataExtent &extent) const = 0;

    // Paints the series' data onto canvas, clipped to the plot. The point series paints
    // nothing here: its points are pixels of a layer of their own.
    virtual void paint(SeriesCanvas &canvas) const = 0;
    // Paints the series' mark in the legend into box: by default a swatch of the series' colour
    // with a black outline.
    virtual void paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const;

    // Changes with every change of the series' picture, a setting or its data, and is never
    // the same for two series: a painter that kept a picture of the series knows it still
    // holds while the revision is the one it painted.
    std::uint64_t revision() const { return revision_; }
    // Whether the series changed since it had that revision only by values appended to it.
    bool onlyAppendedSince(std::uint64_t revision) const { return settled_ <= revision; }

    // How many values the series holds; 0 for a kind that does not count them.
    virtual std::size_t valueCount() const { return 0; }
    // For a series whose values from `since` on were appended since it was painted: the device
    // pixels whose colour they may change (with what they change of the values before them),
    // into area; false when the kind cannot tell, and the series is painted again whole. A
    // painter may then keep every pixel outside area and paint only within it (paintWithin).
    virtual bool appendedArea(const SeriesCanvas &canvas, std::size_t since,
                              CanvasRect &area) const;
    // Paints onto a canvas clipped to area what paint() paints there, pixel for pixel; free to
    // leave out what cannot reach area. By default all of paint().
    virtual void paintWithin(SeriesCanvas &canvas, const CanvasRect &area) const;

    // The point series, whose points are drawn as pixels (and on a thread of their own while
    // they arrive); null for every other kind.
    virtual const TPointSeries *asPointSeries() const { return nullptr; }
    TPointSeries *asPointSeries()
    {
        return const_cast<TPointSeries *>(std::as_const(*this).asPointSeries());
    }

protected:
    // Tells the chart that a setting changed its picture.
    void changed();
    // Tells the chart that data was appended: it repaints at the screen's pace, not for each.
    void dataAppended();
    // Tells the chart that the data was emptied or replaced, its settings unchanged.
    void dataReplaced();
    // v when it lies in minimum .. maximum; raises Exception naming what otherwise.
    static int checkedSetting(int v, int minimum, int maximum, const char *what);

private:
    SeriesHost *parent_;
    TColor seriesColor_ = clRed;
    std::string title_;
    TSeriesMarks marks_;
    bool visible_ = true;
    std::uint64_t revision_;
    // The revision of the last change other than appended values.
    std::uint64_t settled_;
};
