/*
 * Holds bars as checked triples of left, right and height, with an extent grown as they arrive.
 * Because bad values are refused on entry, painting tests only what the axes can show, and having
 * any bar at all means having an extent. Each bar becomes one canvas rectangle between its height
 * and a base line worked out once per paint.
 */
#include "model/TBarSeries.h"

#include "Exception.h"
#include "model/SeriesCanvas.h"

#include <algorithm>
#include <cmath>
#include <string>

TBarSeries::TBarSeries(SeriesHost *parentChart) : TChartSeries(parentChart) {}

void TBarSeries::add(double left, double right, double height)
{
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(height))
        throw Exception("A bar's edges and height must be finite numbers");
    // Refuses zero width as well as swapped edges. Both checks come before anything is stored, so
    // a throw leaves the bars and the extent as they were.
    if (!(right > left))
        throw Exception("A bar's right edge must lie right of its left edge");
    bars_.push_back({left, right, height});
    DataExtent::includeValue(left, extent_.minX, extent_.maxX, extent_.minPositiveX);
    DataExtent::includeValue(right, extent_.minX, extent_.maxX, extent_.minPositiveX);
    // Every bar stands on 0.
    DataExtent::includeValue(0.0, extent_.minY, extent_.maxY, extent_.minPositiveY);
    // With the 0 above, a lone bar of height -3 gives -3 .. 0, and one of height 5 gives 0 .. 5.
    // The 0 never counts as a smallest positive value.
    DataExtent::includeValue(height, extent_.minY, extent_.maxY, extent_.minPositiveY);
    dataAppended();
}

void TBarSeries::clear()
{
    if (bars_.empty())
        return;
    bars_.clear();
    extent_ = DataExtent::empty();
    dataReplaced();
}

const TBarSeries::Bar &TBarSeries::bar(int index) const
{
    if (index < 0 || index >= count())
        throw Exception("Bar index " + std::to_string(index) + " out of range");
    return bars_[static_cast<std::size_t>(index)];
}

void TBarSeries::setOutlineColour(TColor colour)
{
    if (assignIfChanged(outlineColour_, colour))
        changed();
}

void TBarSeries::setOutlineWidth(int pixels)
{
    if (assignIfChanged(outlineWidth_, checkedSetting(pixels, 0, 100, "An outline width")))
        changed();
}

void TBarSeries::setTransparency(int percent)
{
    if (assignIfChanged(transparency_, checkedSetting(percent, 0, 100, "A transparency")))
        changed();
}

bool TBarSeries::dataExtent(DataExtent &extent) const
{
    if (bars_.empty())
        return false;
    extent = extent_;
    return true;
}

void TBarSeries::paint(SeriesCanvas &canvas) const
{
    const CanvasFill fill{SeriesColor(), transparency_};
    const CanvasPen outline{outlineColour_, static_cast<double>(outlineWidth_), psSolid, 0};
    // A null pen leaves the outline out; a pen of width 0 would still draw the thinnest line.
    const CanvasPen *pen = outlineWidth_ > 0 ? &outline : nullptr;
    // On a logarithmic axis 0 lies below every value: bars stand on the plot's bottom.
    const double base = canvas.showsY(0.0) ? canvas.yPixel(0.0) : canvas.plot().bottom;
    for (const Bar &b : bars_) {
        // On a logarithmic axis a negative height is skipped, while a height of exactly 0 passes
        // and is drawn flat on the base line.
        if (!canvas.showsX(b.left) || !canvas.showsX(b.right) ||
            (!canvas.showsY(b.height) && b.height != 0.0))
            continue;
        const double top = canvas.showsY(b.height) ? canvas.yPixel(b.height) : base;
        // Pixel rows count downwards and CanvasRect needs top <= bottom. With the base at 200, a
        // height landing at 250 is a negative bar and gives 200 .. 250; one landing at 120 gives
        // 120 .. 200.
        canvas.rectangle({canvas.xPixel(b.left), std::min(top, base), canvas.xPixel(b.right),
                          std::max(top, base)},
                         &fill, pen);
    }
}

void TBarSeries::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    const CanvasFill fill{SeriesColor(), transparency_};
    const CanvasPen outline{outlineColour_, static_cast<double>(outlineWidth_), psSolid, 0};
    canvas.rectangle(box, &fill, outlineWidth_ > 0 ? &outline : nullptr);
}
