// What a series tells the chart it belongs to, and all it asks of it. The chart (TChart, or a
// ChartModel on its own) implements it, so that the series need none of the chart's classes.
#pragma once

class TChartSeries;
class TPointSeries;

class SeriesHost {
public:
    // A series joins, from its constructor; returns how many series were there before it.
    virtual int seriesAdded(TChartSeries &series) = 0;
    // A series leaves, from its destructor.
    virtual void seriesRemoved(TChartSeries &series) = 0;
    // A setting of the series changed its picture.
    virtual void seriesChanged(const TChartSeries &series) = 0;
    // Data was appended to a series drawn as vectors (a line, say): the picture changes, but a
    // chart on screen repaints at the screen's pace rather than once per value.
    virtual void seriesDataAppended(const TChartSeries &series) = 0;
    // The series' data was emptied or replaced, its settings unchanged: the picture changes
    // where the series is drawn (and the automatic axes' ranges with it), the rest of the
    // chart stays as it is.
    virtual void seriesDataReplaced(const TChartSeries &series) = 0;
    // Points are being appended: told with the first point after the series was made, was
    // cleared, or was asked to report again (TPointSeries::reportNextPoints), not on every add.
    virtual void pointsAppended(const TPointSeries &series) = 0;
    // Before the series moves or frees points it stored: nothing may read them meanwhile.
    virtual void pointsChanging(const TPointSeries &series) = 0;
    // The series was emptied.
    virtual void pointsCleared(const TPointSeries &series) = 0;

protected:
    ~SeriesHost() = default;
};
