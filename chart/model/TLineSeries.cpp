#include "model/TLineSeries.h"

#include "Exception.h"
#include "model/SeriesCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

namespace {

// The points of a line as they land on the canvas, a column of pixels at a time: of the values
// that land in one column only the first, the lowest, the highest and the last are drawn, so
// that the number of pixels, not of values, bounds the line's cost; the picture is the same.
class ColumnFilter {
public:
    explicit ColumnFilter(std::vector<CanvasPoint> &out) : out_(out) {}

    void add(CanvasPoint p)
    {
        if (open_ && p.x == x_) {
            low_ = std::min(low_, p.y);
            high_ = std::max(high_, p.y);
            last_ = p.y;
            return;
        }
        close();
        open_ = true;
        x_ = p.x;
        first_ = low_ = high_ = last_ = p.y;
    }
    // Ends the column in hand.
    void close()
    {
        if (!open_)
            return;
        open_ = false;
        out_.push_back({x_, first_});
        // Upwards or downwards as the column's values went, so the line does not double back.
        const bool rising = last_ >= first_;
        const double between[2] = {rising ? low_ : high_, rising ? high_ : low_};
        for (double y : between)
            if (y != out_.back().y && y != last_)
                out_.push_back({x_, y});
        if (last_ != out_.back().y)
            out_.push_back({x_, last_});
    }

private:
    std::vector<CanvasPoint> &out_;
    bool open_ = false;
    double x_ = 0.0;
    double first_ = 0.0;
    double low_ = 0.0;
    double high_ = 0.0;
    double last_ = 0.0;
};

} // namespace

TLineSeries::TLineSeries(SeriesHost *parentChart)
    : TChartSeries(parentChart), pointer_([this] { changed(); })
{
    pointer_.SetVisible(false);
}

void TLineSeries::take(double x, double y)
{
    xs_.push_back(x);
    ys_.push_back(y);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (hasExtent_ && x < extent_.maxX)
        ascending_ = false;
    DataExtent::includeValue(x, extent_.minX, extent_.maxX, extent_.minPositiveX);
    DataExtent::includeValue(y, extent_.minY, extent_.maxY, extent_.minPositiveY);
    hasExtent_ = true;
}

void TLineSeries::AddXY(double x, double y)
{
    take(x, y);
    dataAppended();
}

void TLineSeries::addBlock(const double *xs, const double *ys, std::size_t count)
{
    if (count == 0)
        return;
    xs_.reserve(xs_.size() + count);
    ys_.reserve(ys_.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        take(xs[i], ys[i]);
    dataAppended();
}

void TLineSeries::Clear()
{
    if (xs_.empty())
        return;
    xs_.clear();
    ys_.clear();
    extent_ = DataExtent::empty();
    hasExtent_ = false;
    ascending_ = true;
    dataReplaced();
}

double TLineSeries::XValue(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception("Value index " + std::to_string(index) + " out of range");
    return xs_[static_cast<std::size_t>(index)];
}

double TLineSeries::YValue(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception("Value index " + std::to_string(index) + " out of range");
    return ys_[static_cast<std::size_t>(index)];
}

void TLineSeries::setLineWidth(int pixels)
{
    if (assignIfChanged(lineWidth_, checkedSetting(pixels, 0, 100, "A line width")))
        changed();
}

void TLineSeries::setLineStyle(TPenStyle style)
{
    if (style != psSolid && style != psDash && style != psDot)
        throw Exception("Unknown line style " + std::to_string(static_cast<int>(style)));
    if (assignIfChanged(lineStyle_, style))
        changed();
}

void TLineSeries::setTransparency(int percent)
{
    if (assignIfChanged(transparency_, checkedSetting(percent, 0, 100, "A transparency")))
        changed();
}

bool TLineSeries::dataExtent(DataExtent &extent) const
{
    if (!hasExtent_)
        return false;
    extent = extent_;
    return true;
}

void TLineSeries::paint(SeriesCanvas &canvas) const
{
    paintFrom(canvas, -std::numeric_limits<double>::infinity());
}

double TLineSeries::deviceWidth(const SeriesCanvas &canvas) const
{
    return std::max(1.0, lineWidth_ * canvas.pixelRatio());
}

bool TLineSeries::appendedArea(const SeriesCanvas &canvas, std::size_t since,
                               CanvasRect &area) const
{
    if (!ascending_ || lineStyle_ != psSolid || pointer_.Visible() || since == 0 ||
        since > xs_.size())
        return false;
    // Where the line changes: from the column of the last value painted, whose column may take
    // new values, or of the first appended one after a gap; the joins and the smoothing reach
    // less than the line's width and a pixel further left.
    double column = std::numeric_limits<double>::infinity();
    for (std::size_t i = since - 1; i < xs_.size(); ++i)
        if (std::isfinite(xs_[i]) && std::isfinite(ys_[i]) && canvas.showsX(xs_[i])) {
            column = canvas.xPixel(xs_[i]);
            break;
        }
    const CanvasRect plot = canvas.plot();
    // A mapping that runs right to left would put the change on the other side.
    if (extent_.maxX > extent_.minX && canvas.showsX(extent_.minX) && canvas.showsX(extent_.maxX) &&
        canvas.xPixel(extent_.minX) > canvas.xPixel(extent_.maxX))
        return false;
    area = {std::floor(column - deviceWidth(canvas) - 2), plot.top, plot.right, plot.bottom};
    return true;
}

void TLineSeries::paintWithin(SeriesCanvas &canvas, const CanvasRect &area) const
{
    // A stretch that ends further left than its width from area leaves every pixel of area as
    // it is, and so does a run of points that the line leaves before it gets there.
    paintFrom(canvas, area.left - deviceWidth(canvas) - 2);
}

void TLineSeries::paintFrom(SeriesCanvas &canvas, double from) const
{
    const CanvasPen pen{SeriesColor(), static_cast<double>(lineWidth_), lineStyle_, transparency_};
    const CanvasFill dot{SeriesColor(), transparency_};
    const double markRadius = 2.0 * canvas.pixelRatio();
    std::vector<CanvasPoint> run;
    ColumnFilter columns(run);
    auto endRun = [&] {
        columns.close();
        // The points left of from, as long as the next is too.
        std::size_t skip = 0;
        while (skip < run.size() && run[skip].x < from &&
               (skip + 1 == run.size() || run[skip + 1].x < from))
            ++skip;
        if (skip == run.size()) {
            run.clear();
            return;
        }
        run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(skip));
        if (run.size() >= 2) {
            canvas.polyline(run, pen);
        } else if (run.size() == 1 && !pointer_.Visible()) {
            // A value alone between gaps still shows, as a dot as wide as the line.
            const double r = std::max(1.0, lineWidth_ * canvas.pixelRatio() / 2.0);
            canvas.ellipse(
                {run[0].x + 0.5 - r, run[0].y + 0.5 - r, run[0].x + 0.5 + r, run[0].y + 0.5 + r},
                &dot, nullptr);
        }
        run.clear();
    };
    for (std::size_t i = 0; i < xs_.size(); ++i) {
        const double x = xs_[i];
        const double y = ys_[i];
        if (!std::isfinite(x) || !std::isfinite(y) || !canvas.showsX(x) || !canvas.showsY(y)) {
            endRun();
            continue;
        }
        columns.add({canvas.xPixel(x), canvas.yPixel(y)});
    }
    endRun();

    if (!pointer_.Visible())
        return;
    const CanvasPen outline{clBlack, 0.0, psSolid, transparency_};
    for (std::size_t i = 0; i < xs_.size(); ++i) {
        const double x = xs_[i];
        const double y = ys_[i];
        if (!std::isfinite(x) || !std::isfinite(y) || !canvas.showsX(x) || !canvas.showsY(y))
            continue;
        const double px = canvas.xPixel(x) + 0.5;
        const double py = canvas.yPixel(y) + 0.5;
        const CanvasRect box{px - markRadius, py - markRadius, px + markRadius, py + markRadius};
        if (pointer_.Style() == psCircle)
            canvas.ellipse(box, &dot, &outline);
        else
            canvas.rectangle(box, &dot, &outline);
    }
}

void TLineSeries::paintLegendMark(SeriesCanvas &canvas, const CanvasRect &box) const
{
    const double middle = std::floor((box.top + box.bottom) / 2);
    const CanvasPen pen{SeriesColor(), static_cast<double>(lineWidth_), lineStyle_, transparency_};
    canvas.polyline({{box.left, middle}, {box.right, middle}}, pen);
    if (pointer_.Visible()) {
        const double r = (box.bottom - box.top) / 4;
        const double centre = (box.left + box.right) / 2;
        const CanvasFill fill{SeriesColor(), transparency_};
        canvas.rectangle({centre - r, middle - r, centre + r, middle + r}, &fill, nullptr);
    }
}
