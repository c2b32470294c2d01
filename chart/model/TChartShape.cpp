/*
 * Describes one rectangle or ellipse by two opposite corners in axis values, which may be given in
 * any order. The corners are sorted only when read, for the extent and again for painting. The pen
 * and brush report to the same changed() as the shape's own setters, so editing either repaints
 * the chart.
 */
#include "model/TChartShape.h"

#include "Exception.h"
#include "model/SeriesCanvas.h"

#include <algorithm>
#include <cmath>

TChartShape::TChartShape(SeriesHost *parentChart)
    : TChartSeries(parentChart), pen_([this] { changed(); }), brush_([this] { changed(); })
{}

void TChartShape::SetStyle(TChartShapeStyle s)
{
    if (s != chasRectangle && s != chasCircle)
        throw Exception("Unknown shape style " + std::to_string(static_cast<int>(s)));
    if (assignIfChanged(style_, s))
        changed();
}

// Shared by the four corner setters. NaN has to be refused before the comparison, since it never
// equals itself and would count as a change each time.
void TChartShape::setCorner(double &corner, double v)
{
    if (!std::isfinite(v))
        throw Exception("A shape's corner must be a finite number");
    if (assignIfChanged(corner, v))
        changed();
}

void TChartShape::SetX0(double v) { setCorner(x0_, v); }
void TChartShape::SetX1(double v) { setCorner(x1_, v); }
void TChartShape::SetY0(double v) { setCorner(y0_, v); }
void TChartShape::SetY1(double v) { setCorner(y1_, v); }

bool TChartShape::dataExtent(DataExtent &extent) const
{
    // Corners of 7 and 2 give the range 2 .. 7.
    extent.minX = std::min(x0_, x1_);
    extent.maxX = std::max(x0_, x1_);
    extent.minY = std::min(y0_, y1_);
    extent.maxY = std::max(y0_, y1_);
    return true;
}

void TChartShape::paint(SeriesCanvas &canvas) const
{
    const double x0 = canvas.xPixel(x0_);
    const double x1 = canvas.xPixel(x1_);
    const double y0 = canvas.yPixel(y0_);
    const double y1 = canvas.yPixel(y1_);
    // Sorted after mapping, because a larger y value usually lands on a smaller pixel row.
    const CanvasRect box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    const CanvasPen outline{pen_.Color(), static_cast<double>(pen_.Width()), pen_.Style(), 0};
    const CanvasFill fill{brush_.Color(), 0};
    // A null fill leaves only the outline, which is drawn even at pen width 0.
    const CanvasFill *filled = brush_.Style() == bsSolid ? &fill : nullptr;
    if (style_ == chasCircle)
        canvas.ellipse(box, filled, &outline);
    else
        canvas.rectangle(box, filled, &outline);
}
