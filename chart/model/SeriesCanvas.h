// What a series paints itself with: a surface in the device pixels of a chart's layout that
// knows where values land on its axes. Each kind of series draws its data and its legend mark
// through it (TChartSeries::paint, paintLegendMark), so the chart's painting needs no switch on
// kinds, and the model stays free of any drawing library: render/PainterCanvas carries it out
// on a QPainter, for the screen, pictures, SVG and PDF alike.
#pragma once

#include "Colour.h"
#include "model/ChartTools.h"

#include <string>
#include <vector>

struct CanvasPoint {
    double x = 0.0;
    double y = 0.0;
};

// A rectangle from (left, top) to (right, bottom), in device pixels; top <= bottom.
struct CanvasRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// A line: colour, width in logical pixels (0 for the thinnest line the output has), style,
// and how much of what lies below shows through (0 none .. 100 all).
struct CanvasPen {
    TColor colour = clBlack;
    double width = 1.0;
    TPenStyle style = psSolid;
    int transparency = 0;
};

struct CanvasFill {
    TColor colour = clWhite;
    int transparency = 0;
};

// Where a text stands against its anchor point.
enum class TextAnchor { leftTop, leftBottom, rightTop, rightBottom };

class SeriesCanvas {
public:
    // The device pixel where a value lands on the horizontal or the vertical axis, through the
    // axis' mapping (linear or logarithmic); a whole number, as everything else of the chart
    // lands on whole pixels. A value the axis cannot show (not positive on a logarithmic axis)
    // lands far outside the plot.
    virtual double xPixel(double value) const = 0;
    virtual double yPixel(double value) const = 0;
    // Whether value can be shown on the axis at all.
    virtual bool showsX(double value) const = 0;
    virtual bool showsY(double value) const = 0;
    // The plotting area, in device pixels; what is painted is clipped to it, except legend marks.
    virtual CanvasRect plot() const = 0;
    // Device pixels a logical one.
    virtual double pixelRatio() const = 0;

    // A connected line through points (device pixels); two points at least.
    virtual void polyline(const std::vector<CanvasPoint> &points, const CanvasPen &pen) = 0;
    // A closed area, filled and not outlined.
    virtual void polygon(const std::vector<CanvasPoint> &points, const CanvasFill &fill) = 0;
    // A rectangle or the ellipse in it; a null fill or pen leaves out the fill or the outline.
    virtual void rectangle(const CanvasRect &box, const CanvasFill *fill,
                           const CanvasPen *outline) = 0;
    virtual void ellipse(const CanvasRect &box, const CanvasFill *fill,
                         const CanvasPen *outline) = 0;
    // A straight line between two points, crisp along an axis.
    virtual void line(CanvasPoint from, CanvasPoint to, const CanvasPen &pen) = 0;
    // Text in the chart's label font and colour.
    virtual void text(CanvasPoint anchor, const std::string &text, TextAnchor where) = 0;
    // The same on a patch of the plot's background, so that lines drawn below do not run
    // through the letters; where the canvas has no background to give, as text().
    virtual void textOnBackground(CanvasPoint anchor, const std::string &label, TextAnchor where)
    {
        text(anchor, label, where);
    }

    // Legend marks are drawn outside the plot: while this is true, nothing is clipped.
    virtual void setClippedToPlot(bool clipped) = 0;

protected:
    ~SeriesCanvas() = default;
};
