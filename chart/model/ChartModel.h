// The chart as data: title, legend, back wall, axes and the series in the order they were
// created, which it owns. It knows nothing of widgets or painting: ChartLayout lays it out,
// ChartRenderer paints it onto any paint device, TChart shows it in a window.
#pragma once

#include "model/ChartParts.h"
#include "model/DataExtent.h"
#include "model/SeriesHost.h"

#include <functional>
#include <vector>

class TChartSeries;

class ChartModel : public SeriesHost {
public:
    // `changed` hears of every change of a setting, of a series' settings or of the list of
    // series; `position` tells where a value lands on an axis as the chart is shown.
    explicit ChartModel(std::function<void()> changed = {}, TChartAxis::Position position = {});
    // Deletes the series it still holds.
    ~ChartModel();
    ChartModel(const ChartModel &) = delete;
    ChartModel &operator=(const ChartModel &) = delete;

    TChartTitle &Title() { return title_; }
    const TChartTitle &Title() const { return title_; }
    TChartLegend &Legend() { return legend_; }
    const TChartLegend &Legend() const { return legend_; }
    TChartWall &BackWall() { return backWall_; }
    const TChartWall &BackWall() const { return backWall_; }
    // Kept as a setting; the chart is always drawn flat.
    bool View3D() const { return view3D_; }
    void SetView3D(bool v);
    // Whether the plotting area is kept square (equal width and height, to the pixel), centred
    // in the room the chart's size leaves it; off by default.
    bool SquarePlot() const { return squarePlot_; }
    void SetSquarePlot(bool square);
    // At least this much room, in logical pixels, left of the plotting area and right of it:
    // for charts one above another whose plots are to line up whatever their labels and
    // legends need. 0 by default.
    double MinimumPlotLeft() const { return minimumPlotLeft_; }
    double MinimumPlotRight() const { return minimumPlotRight_; }
    void SetMinimumPlotMargins(double left, double right);
    TChartAxis &BottomAxis() { return bottomAxis_; }
    const TChartAxis &BottomAxis() const { return bottomAxis_; }
    TChartAxis &LeftAxis() { return leftAxis_; }
    const TChartAxis &LeftAxis() const { return leftAxis_; }
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    // Raises Exception for an index out of 0 .. SeriesCount() - 1.
    TChartSeries *Series(int index) const;

    // The series from the first created to the last, the order they are drawn in.
    const std::vector<TChartSeries *> &allSeries() const { return series_; }
    // Where the first point series stands among them; SeriesCount() when there is none.
    int firstPointSeries() const;
    // Deletes every series, the first created first.
    void deleteAllSeries();

    // The ranges to draw: each axis' own, or with Automatic the data's of all series.
    DataExtent axisRanges() const;

    // How series report to the chart they belong to.
    int seriesAdded(TChartSeries &series) override;
    void seriesRemoved(TChartSeries &series) override;
    void seriesChanged(const TChartSeries &series) override;
    void seriesDataAppended(const TChartSeries &series) override;
    void seriesDataReplaced(const TChartSeries &series) override;
    void pointsAppended(const TPointSeries &) override {}
    void pointsChanging(const TPointSeries &) override {}
    void pointsCleared(const TPointSeries &series) override;

private:
    void changed() const;

    std::function<void()> changed_;
    TChartTitle title_;
    TChartLegend legend_;
    TChartWall backWall_;
    TChartAxis bottomAxis_;
    TChartAxis leftAxis_;
    bool view3D_ = true;
    bool squarePlot_ = false;
    double minimumPlotLeft_ = 0;
    double minimumPlotRight_ = 0;
    std::vector<TChartSeries *> series_;
};
