// Paints a chart's frame: background, title, wall, grid, axes with their ticks and labels, the
// shapes below the first point series and the legend, in device pixels of a layout, at once or
// in its parts in that order. The renderer keeps the frame in its picture, or paints it straight
// onto an output that keeps vectors.
#pragma once

#include "render/ChartStyle.h"

#include <QFont>

class ChartModel;
class PainterCanvas;
class QPainter;
struct ChartLayout;

// The fonts a frame is painted with, sized for the device it is painted on.
struct FrameFonts {
    QFont label;
    QFont title;
};

class FramePainter {
public:
    static void paint(QPainter &painter, const ChartModel &model, const ChartLayout &layout,
                      const ChartStyle &style, const FrameFonts &fonts);

    // The parts. Background: everything below the series (background, title, wall, grid, axes,
    // ticks, labels and axis titles); it leaves the painter with text smoothing on, as the parts
    // after it are painted, on this painter or another.
    static void paintBackground(QPainter &painter, const ChartModel &model,
                                const ChartLayout &layout, const ChartStyle &style,
                                const FrameFonts &fonts);
    // The series from .. to - 1 that are shown, in order, on one canvas.
    static void paintSeries(PainterCanvas &canvas, const ChartModel &model, int from, int to);
    static void paintLegend(QPainter &painter, const ChartModel &model, const ChartLayout &layout,
                            const ChartStyle &style, const FrameFonts &fonts);
};
