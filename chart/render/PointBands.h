// Draws the points of point series over a painter without a picture of the chart, for when
// none can be had or the output keeps vectors: through a band of the plotting area's rows at a
// time, as tall as a spare booking allows, which is drawn from every point anew. A band holds
// the rows its markers reach from either side too, so that it gets exactly the pixels the
// whole picture would. Where even a band of one row does not fit, or cannot be allocated, the
// points are left out.
#pragma once

#include <functional>
#include <vector>

class QPainter;
class TChartSeries;
struct ChartLayout;

class PointBands {
public:
    // The points of series[begin .. end), point series with no shape between them, over
    // painter, in the layout's device pixels. Tells `progress`, when given, how far the bands
    // have come before the first and after each, from 0 to 1; false when its answer stopped
    // them.
    static bool paint(QPainter &painter, const ChartLayout &layout,
                      const std::vector<TChartSeries *> &series, int begin, int end,
                      const std::function<bool(double done)> &progress = {});
};
