/*
 * Keeps a reference line's settings and draws it from them. Each setter makes its check before
 * assigning and calls changed() only when the stored setting differs, so a refused value leaves
 * the line as it was. The extent, the painting and the label's place all follow from orientation_
 * and value_.
 */
#include "model/TReferenceLine.h"

#include "Exception.h"
#include "model/SeriesCanvas.h"

#include <cmath>
#include <limits>
#include <string>

TReferenceLine::TReferenceLine(SeriesHost *parentChart) : TChartSeries(parentChart)
{
    SetSeriesColor(clBlack);
}

void TReferenceLine::setOrientation(Orientation orientation)
{
    if (assignIfChanged(orientation_, orientation))
        changed();
}

void TReferenceLine::setValue(double value)
{
    // Tested before the assignment, so dataExtent hands an axis only finite values.
    if (!std::isfinite(value))
        throw Exception("A reference line's value must be a finite number");
    if (assignIfChanged(value_, value))
        changed();
}

void TReferenceLine::setLabel(const std::string &label)
{
    if (assignIfChanged(label_, label))
        changed();
}

void TReferenceLine::setLineWidth(int pixels)
{
    if (assignIfChanged(lineWidth_, checkedSetting(pixels, 0, 100, "A line width")))
        changed();
}

void TReferenceLine::setLineStyle(TPenStyle style)
{
    if (style != psSolid && style != psDash && style != psDot)
        throw Exception("Unknown line style " + std::to_string(static_cast<int>(style)));
    if (assignIfChanged(lineStyle_, style))
        changed();
}

bool TReferenceLine::dataExtent(DataExtent &extent) const
{
    // The value on its own axis; nothing on the other, which the other series set.
    extent = DataExtent::empty();
    if (orientation_ == Orientation::horizontal)
        DataExtent::includeValue(value_, extent.minY, extent.maxY, extent.minPositiveY);
    else
        DataExtent::includeValue(value_, extent.minX, extent.maxX, extent.minPositiveX);
    // True although one axis is left empty, since the line has a value on the other even before
    // setValue is called (0).
    return true;
}

void TReferenceLine::paint(SeriesCanvas &canvas) const
{
    const bool horizontal = orientation_ == Orientation::horizontal;
    // With the value outside the axis range the label is left out too.
    if (!(horizontal ? canvas.showsY(value_) : canvas.showsX(value_)))
        return;
    const CanvasRect plot = canvas.plot();
    const CanvasPen pen{SeriesColor(), static_cast<double>(lineWidth_), lineStyle_, 0};
    // Three logical pixels, scaled here because positions are in the canvas' pixels: 6 at a ratio
    // of 2.
    const double gap = 3.0 * canvas.pixelRatio();
    if (horizontal) {
        const double y = canvas.yPixel(value_);
        canvas.line({plot.left, y}, {plot.right, y}, pen);
        if (!label_.empty())
            canvas.textOnBackground({plot.right - gap, y - gap}, label_, TextAnchor::rightBottom);
    } else {
        const double x = canvas.xPixel(value_);
        canvas.line({x, plot.top}, {x, plot.bottom}, pen);
        if (!label_.empty())
            canvas.textOnBackground({x + gap, plot.top + gap}, label_, TextAnchor::leftTop);
    }
}

void TReferenceLine::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    // Rounded down to a whole coordinate: a box from 10 to 25 gives 17, not 17.5. A vertical line
    // gets a level mark too.
    const double middle = std::floor((box.top + box.bottom) / 2);
    const CanvasPen pen{SeriesColor(), static_cast<double>(lineWidth_), lineStyle_, 0};
    canvas.line({box.left, middle}, {box.right, middle}, pen);
}
