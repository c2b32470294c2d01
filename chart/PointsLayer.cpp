/*
 * Draws a point series onto an image incrementally, remembering per plot pixel which attribute was
 * last centred there. A reset fixes the area, mapping and marker shape and forces the next
 * needsReplay to answer true; a replay then empties that memory and runs all points through
 * addNewPoints, which otherwise handles just the points past drawn_. The palette is brought up to
 * date before drawing, since it also decides whether the byte or the four-byte cells are in use.
 */
#include "PointsLayer.h"

#include "ChartColour.h"
#include "TPointSeries.h"

#include <algorithm>

void PointsLayer::reset(const QRect &plot, const PixelMapping &mapping, TSeriesPointerStyle style,
                        int markerRadius)
{
    plot_ = plot;
    mapping_ = mapping;
    markerRadius_ = std::max(0, markerRadius);
    marker_.clear();
    // The extra r rounds the disc out: for r = 2 the limit is 6, so (2,1) with 5 is in and (2,2)
    // with 8 is out.
    const int r = markerRadius_;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (style == psRectangle || dx * dx + dy * dy <= r * r + r)
                marker_.emplace_back(dx, dy);
    smallOwner_.clear();
    smallOwner_.shrink_to_fit();
    wideOwner_.clear();
    wideOwner_.shrink_to_fit();
    wide_ = false;
    palette_.clear();
    started_ = false;
    drawn_ = 0;
}

std::size_t PointsLayer::cellCount() const
{
    return plot_.isValid() ? std::size_t(plot_.width()) * std::size_t(plot_.height()) : 0;
}

// With 100 points drawn, an ordering done at 80 needs no replay; with only 50 drawn it does.
bool PointsLayer::needsReplay(const TPointSeries &series) const
{
    if (!started_ || series.ContentsGeneration() != contentsGeneration_)
        return true;
    // Ordering moved stored points. If all of those had been drawn, the points past them are
    // still the new ones; otherwise there is no telling which are new.
    return series.OrderGeneration() != orderGeneration_ && drawn_ < series.ReorderedAtCount();
}

bool PointsLayer::hasNewPoints(const TPointSeries &series) const
{
    return drawn_ != series.StoredPoints().count();
}

// The target is not erased here, so it must already hold a fresh background.
void PointsLayer::replay(const TPointSeries &series, QImage &target)
{
    wideOwner_.clear();
    wideOwner_.shrink_to_fit();
    smallOwner_.assign(cellCount(), 0);
    wide_ = false;
    palette_.clear();
    drawn_ = 0;
    contentsGeneration_ = series.ContentsGeneration();
    orderGeneration_ = series.OrderGeneration();
    started_ = true;
    addNewPoints(series, target);
}

void PointsLayer::updatePalette(const TPointSeries &series)
{
    const std::size_t count = series.AttributeCount();
    for (std::size_t a = palette_.size(); a < count; ++a)
        palette_.push_back(toQRgb(series.AttributeColour(static_cast<std::uint32_t>(a))));
    // Cells hold attribute + 1, and in a byte attribute 255 would wrap to 0, the mark of an empty
    // cell. Widening copies the values, so nothing has to be redrawn.
    if (!wide_ && count >= 255) {
        wideOwner_.assign(smallOwner_.begin(), smallOwner_.end());
        smallOwner_.clear();
        smallOwner_.shrink_to_fit();
        wide_ = true;
    }
}

void PointsLayer::addNewPoints(const TPointSeries &series, QImage &target)
{
    // Adopted even when no point is new, so needsReplay must be asked before this call; afterwards
    // the ordering no longer shows.
    orderGeneration_ = series.OrderGeneration();
    const int count = series.StoredPoints().count();
    if (drawn_ == count)
        return;
    updatePalette(series);
    if (cellCount() != 0 && target.size().isValid()) {
        if (wide_)
            draw(series, drawn_, wideOwner_, target);
        else
            draw(series, drawn_, smallOwner_, target);
    }
    // Points outside the area count as drawn too, so showing them takes a reset and replay.
    drawn_ = count;
}

template <class Cell>
void PointsLayer::draw(const TPointSeries &series, int from, std::vector<Cell> &ownerCells, QImage &target)
{
    const PixelMapping m = mapping_;
    const double left = plot_.left();
    const double top = plot_.top();
    // Exclusive bounds, unlike QRect::right() and bottom(), which name the last pixel inside.
    const double right = plot_.left() + plot_.width();
    const double bottom = plot_.top() + plot_.height();
    const int width = plot_.width();
    const int plotLeft = plot_.left();
    const int plotTop = plot_.top();
    Cell *owner = ownerCells.data();

    series.StoredPoints().forEachRun(from, series.StoredPoints().count(),
                                     [&](const StoredPoint *begin, const StoredPoint *end) {
        for (const StoredPoint *p = begin; p != end; ++p) {
            const double px = p->x * m.xScale + m.xOffset;
            const double py = p->y * m.yScale + m.yOffset;
            // Outside the plotting area (also what a cast to int could not hold): not drawn.
            if (!(px >= left && px < right && py >= top && py < bottom))
                continue;
            const int x = static_cast<int>(px);
            const int y = static_cast<int>(py);
            // Row by row from the plot's corner: with width 100 and corner (10,20), pixel (12,21)
            // is cell 102.
            Cell &cell = owner[std::size_t(y - plotTop) * std::size_t(width) + std::size_t(x - plotLeft)];
            const auto value = static_cast<Cell>(p->attribute + 1);
            if (cell != value) {
                cell = value;
                stamp(target, x, y, palette_[p->attribute]);
            }
        }
    });
}

void PointsLayer::stamp(QImage &target, int x, int y, QRgb colour) const
{
    auto *bits = reinterpret_cast<QRgb *>(target.scanLine(0));
    // Counted in pixels, so the image must have 32 bits per pixel; signed, so that negative marker
    // rows step upwards.
    const qsizetype stride = target.bytesPerLine() / qsizetype(sizeof(QRgb));
    const int r = markerRadius_;
    if (x - r >= plot_.left() && x + r <= plot_.right() && y - r >= plot_.top() && y + r <= plot_.bottom()) {
        QRgb *centre = bits + qsizetype(y) * stride + x;
        for (const QPoint &d : marker_)
            centre[qsizetype(d.y()) * stride + d.x()] = colour;
        return;
    }
    // Near the edge of the plotting area the marker is clipped to it.
    for (const QPoint &d : marker_) {
        const int px = x + d.x();
        const int py = y + d.y();
        if (plot_.contains(px, py))
            bits[qsizetype(py) * stride + px] = colour;
    }
}
