/*
 * Keeps three parallel arrays, one entry in each per added value, and a running extent that the
 * automatic axes can read without a scan. Painting walks the arrays once, gathers neighbouring
 * drawable values into a run, and hands each run to the canvas as one closed polygon. Adding,
 * clearing and setting each finish by telling the chart through the base class, after the state is
 * complete.
 */
#include "model/TBandSeries.h"

#include "Exception.h"
#include "model/SeriesCanvas.h"

#include <cmath>
#include <string>

TBandSeries::TBandSeries(SeriesHost *parentChart) : TChartSeries(parentChart) {}

void TBandSeries::add(double x, double low, double high)
{
    xs_.push_back(x);
    lows_.push_back(low);
    highs_.push_back(high);
    // A value with a non-finite part is still stored, since it marks a gap, but none of its parts
    // widen the extent: x = 5, low = NaN, high = 9 leaves it untouched.
    if (std::isfinite(x) && std::isfinite(low) && std::isfinite(high)) {
        DataExtent::includeValue(x, extent_.minX, extent_.maxX, extent_.minPositiveX);
        DataExtent::includeValue(low, extent_.minY, extent_.maxY, extent_.minPositiveY);
        DataExtent::includeValue(high, extent_.minY, extent_.maxY, extent_.minPositiveY);
        hasExtent_ = true;
    }
    dataAppended();
}

void TBandSeries::clear()
{
    if (xs_.empty())
        return;
    xs_.clear();
    lows_.clear();
    highs_.clear();
    extent_ = DataExtent::empty();
    hasExtent_ = false;
    dataReplaced();
}

void TBandSeries::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw Exception("Band index " + std::to_string(index) + " out of range");
}

double TBandSeries::xValue(int index) const
{
    checkIndex(index);
    return xs_[static_cast<std::size_t>(index)];
}

double TBandSeries::lowValue(int index) const
{
    checkIndex(index);
    return lows_[static_cast<std::size_t>(index)];
}

double TBandSeries::highValue(int index) const
{
    checkIndex(index);
    return highs_[static_cast<std::size_t>(index)];
}

void TBandSeries::setTransparency(int percent)
{
    if (assignIfChanged(transparency_, checkedSetting(percent, 0, 100, "A transparency")))
        changed();
}

void TBandSeries::setEdgeWidth(int pixels)
{
    if (assignIfChanged(edgeWidth_, checkedSetting(pixels, 0, 100, "An edge width")))
        changed();
}

// Tests the flag and not the count, because a band made only of gaps has values but no extent. On
// false the caller's extent is left as it was.
bool TBandSeries::dataExtent(DataExtent &extent) const
{
    if (!hasExtent_)
        return false;
    extent = extent_;
    return true;
}

void TBandSeries::paint(SeriesCanvas &canvas) const
{
    const CanvasFill fill{SeriesColor(), transparency_};
    const CanvasPen edge{SeriesColor(), static_cast<double>(edgeWidth_), psSolid, 0};
    std::vector<CanvasPoint> lows;
    std::vector<CanvasPoint> highs;
    auto endRun = [&] {
        // A single value between two gaps spans no area and is not drawn.
        if (lows.size() >= 2) {
            // Along the upper edge and back along the lower one.
            std::vector<CanvasPoint> outline(highs);
            // The lows go in reversed so that the outline does not cross itself: highs h0 h1 h2
            // and lows l0 l1 l2 give h0 h1 h2 l2 l1 l0.
            outline.insert(outline.end(), lows.rbegin(), lows.rend());
            canvas.polygon(outline, fill);
            if (edgeWidth_ > 0) {
                canvas.polyline(highs, edge);
                canvas.polyline(lows, edge);
            }
        }
        // Emptied even when the run was too short to draw, or its value would be joined to the
        // next run across the gap.
        lows.clear();
        highs.clear();
    };
    for (std::size_t i = 0; i < xs_.size(); ++i) {
        const double x = xs_[i];
        const double low = lows_[i];
        const double high = highs_[i];
        // Also ends the run where an axis cannot show a value, such as a low of 0 on a logarithmic
        // axis.
        if (!std::isfinite(x) || !std::isfinite(low) || !std::isfinite(high) || !canvas.showsX(x) ||
            !canvas.showsY(low) || !canvas.showsY(high)) {
            endRun();
            continue;
        }
        const double px = canvas.xPixel(x);
        lows.push_back({px, canvas.yPixel(low)});
        highs.push_back({px, canvas.yPixel(high)});
    }
    // The last run has no gap after it to end it.
    endRun();
}

void TBandSeries::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    const CanvasFill fill{SeriesColor(), transparency_};
    if (edgeWidth_ > 0) {
        const CanvasPen edge{SeriesColor(), static_cast<double>(edgeWidth_), psSolid, 0};
        canvas.rectangle(box, &fill, &edge);
    } else {
        canvas.rectangle(box, &fill, nullptr);
    }
}
