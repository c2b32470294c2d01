// Paints a shape series (a rectangle or an ellipse with its pen and brush) where the layout puts
// its corners, clipped to the plotting area; for the frame below the point series and for the
// shapes above them alike.
#pragma once

class QPainter;
class TChartShape;
struct ChartLayout;

class ShapePainter {
public:
    static void paint(QPainter &painter, const ChartLayout &layout, const TChartShape &shape);
};
