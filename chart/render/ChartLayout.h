// Where everything of a chart goes for one size and pixel ratio: the title lines, the legend
// box, the plotting area, the axes' ranges, ticks and pixel mappings. A value, worked out by a
// pure function of the chart's settings and data, the size, the ratio and the text's metrics;
// ChartRenderer paints by it, and TChart answers ChartRect and CalcPosValue from it.
#pragma once

#include "model/ChartModel.h"
#include "render/PixelMapping.h"

#include <QRect>
#include <QSize>

#include <string>
#include <vector>

class QFontMetricsF;

struct AxisLayout {
    double minimum = 0.0;
    double maximum = 1.0;
    // Device pixels where minimum and maximum land.
    double firstPixel = 0.0;
    double lastPixel = 1.0;
    // The pixel of a value is the whole part of value * scale + offset: one formula for
    // points, shapes, ticks and CalcPosValue, so that they agree to the pixel.
    double scale = 1.0;
    double offset = 0.0;
    // A logarithmic axis maps log10(value) by scale and offset instead of value.
    bool logarithmic = false;
    // The labelled ticks and their labels, and the minor ticks between (logarithmic axes only).
    std::vector<double> ticks;
    std::vector<std::string> labels;
    std::vector<double> minorTicks;
    std::string title;

    // What scale and offset apply to: the value, or its logarithm; -infinity for a value a
    // logarithmic axis cannot show.
    double transformed(double value) const;
    // Whether the axis can show value at all.
    bool shows(double value) const { return !logarithmic || value > 0.0; }
    // The device pixel of value, held to what a painter can still draw.
    int devicePixel(double value) const;
};

struct ChartLayout {
    // Everything below is in device pixels: logical ones times pixelRatio.
    QSize deviceSize;
    qreal pixelRatio = 1.0;
    // The plotting area, inside the axes; empty when the size leaves no room for it.
    QRect plot;
    AxisLayout x;
    AxisLayout y;
    // The markers' radius in logical pixels, and how many device pixels that is (rounded).
    static constexpr int logicalMarkerRadius = 2;
    int markerRadius = 2;
    // The width of the frame's lines (axes, ticks, grid, legend box): one logical pixel,
    // rounded to whole device pixels so that they stay sharp.
    int lineWidth = 1;
    // Title lines' top and height, the legend's box and the height of its rows.
    double titleTop = 0.0;
    double titleLineHeight = 0.0;
    QRect legend;
    double legendRowHeight = 0.0;
    int tickLength = 4;
    int gap = 3;
    // The height of a line of label text.
    double labelHeight = 0.0;
    // Where the axes' titles stand: the bottom one's top edge and the left one's left edge.
    double bottomTitleTop = 0.0;
    double leftTitleLeft = 0.0;

    // Lays model out on deviceSize at pixelRatio device pixels a logical one. The metrics are
    // those of the label font (axis labels, legend) and of the title font, measured at the
    // resolution the chart is painted at.
    static ChartLayout compute(const ChartModel &model, QSize deviceSize, qreal pixelRatio,
                               const QFontMetricsF &labelMetrics,
                               const QFontMetricsF &titleMetrics);

    // The plotting area in logical pixels; with `ratio`, in units of that many device pixels
    // (a widget's pixels where the chart is drawn scaled).
    QRect logicalPlot() const { return logicalPlot(pixelRatio); }
    QRect logicalPlot(qreal ratio) const;
    // Where value lands on an axis, in logical pixels, or in units of `ratio` device pixels.
    int logicalPosition(bool horizontal, double value) const
    {
        return logicalPosition(horizontal, value, pixelRatio);
    }
    int logicalPosition(bool horizontal, double value, qreal ratio) const;
    // The axes' mapping from values to device pixels, for the points.
    PixelMapping pixelMapping() const { return {x.scale, x.offset, y.scale, y.offset}; }
};
