// Paints a chart's frame: background, title, wall, grid, axes with their ticks and labels, the
// shapes below the first point series and the legend, in device pixels of a layout. The
// renderer paints it once per layout into its picture, or straight onto an output that keeps
// vectors.
#pragma once

#include "render/ChartStyle.h"

#include <QFont>

class ChartModel;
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
};
