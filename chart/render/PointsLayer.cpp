#include "render/PointsLayer.h"

#include "model/TPointSeries.h"
#include "render/ChartColour.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void PointsLayer::reset(const QRect &plot, const PixelMapping &mapping, TSeriesPointerStyle style,
                        int markerRadius, qreal pixelRatio)
{
    plot_ = plot;
    mapping_ = mapping;
    marker_.reset(style, markerRadius, pixelRatio);
    smallOwner_.clear();
    smallOwner_.shrink_to_fit();
    wideOwner_.clear();
    wideOwner_.shrink_to_fit();
    wide_ = false;
    palette_.clear();
    started_ = false;
    drawn_ = 0;
    changed_ = plot_;
}

std::size_t PointsLayer::cellCount() const
{
    return plot_.isValid() ? std::size_t(plot_.width()) * std::size_t(plot_.height()) : 0;
}

bool PointsLayer::needsReplay(const TPointSeries &series) const
{
    if (!started_ || series.contentsGeneration() != contentsGeneration_)
        return true;
    // Ordering moved stored points. If all of those had been drawn, the points past them are
    // still the new ones; otherwise there is no telling which are new.
    return series.orderGeneration() != orderGeneration_ && drawn_ < series.reorderedAtCount();
}

bool PointsLayer::hasNewPoints(const TPointSeries &series) const
{
    return drawn_ != series.storedPoints().count();
}

void PointsLayer::replay(const TPointSeries &series, QImage &target)
{
    wideOwner_.clear();
    wideOwner_.shrink_to_fit();
    smallOwner_.assign(cellCount(), 0);
    wide_ = false;
    palette_.clear();
    drawn_ = 0;
    contentsGeneration_ = series.contentsGeneration();
    orderGeneration_ = series.orderGeneration();
    started_ = true;
    changed_ = plot_;
    addNewPoints(series, target);
}

void PointsLayer::updatePalette(const TPointSeries &series)
{
    const std::size_t count = series.attributeCount();
    for (std::size_t a = palette_.size(); a < count; ++a)
        palette_.push_back(toQRgb(series.attributeColour(static_cast<std::uint32_t>(a))));
    if (!wide_ && count >= 255) {
        wideOwner_.assign(smallOwner_.begin(), smallOwner_.end());
        smallOwner_.clear();
        smallOwner_.shrink_to_fit();
        wide_ = true;
    }
}

void PointsLayer::addNewPoints(const TPointSeries &series, QImage &target)
{
    orderGeneration_ = series.orderGeneration();
    const int count = series.storedPoints().count();
    if (drawn_ == count)
        return;
    updatePalette(series);
    if (target.size().isValid())
        // bits() once: every scanLine() or bits() call checks whether the image must be detached.
        drawStored(series.storedPoints(), count, reinterpret_cast<QRgb *>(target.bits()),
                   target.bytesPerLine() / qsizetype(sizeof(QRgb)));
    drawn_ = count;
}

void PointsLayer::drawStored(const PointStore &store, int to, QRgb *bits, qsizetype stride)
{
    if (to <= drawn_)
        return;
    if (cellCount() != 0) {
        if (wide_)
            draw(store, drawn_, to, wideOwner_, bits, stride);
        else
            draw(store, drawn_, to, smallOwner_, bits, stride);
    }
    drawn_ = to;
}

template <class Cell>
void PointsLayer::draw(const PointStore &store, int from, int to, std::vector<Cell> &ownerCells,
                       QRgb *bits, qsizetype stride)
{
    const PixelMapping m = mapping_;
    const double left = plot_.left();
    const double top = plot_.top();
    const double right = plot_.left() + plot_.width();
    const double bottom = plot_.top() + plot_.height();
    const int width = plot_.width();
    const int plotLeft = plot_.left();
    const int plotTop = plot_.top();
    Cell *owner = ownerCells.data();

    // The attribute pass only notes the markers to stamp, a batch at a time, small enough to
    // stay in the first-level cache. Once the picture fills, few points change their pixel's
    // attribute, so the test is well predicted and skips the note; a branchless note of every
    // point measured no faster over a whole run.
    constexpr int batch = 1024;
    PendingStamp pending[batch];
    int waiting = 0;
    store.forEachPublishedRun(
        from, to,
        [&](const StoredPoint *begin, const StoredPoint *end, PackedAttributes attributes) {
#if defined(__SSE2__)
            // x and y side by side, with the same double arithmetic and comparisons as one at a
            // time would do: half the instructions, on the path every point takes.
            const __m128d scale = _mm_set_pd(m.yScale, m.xScale);
            const __m128d offset = _mm_set_pd(m.yOffset, m.xOffset);
            const __m128d low = _mm_set_pd(top, left);
            const __m128d high = _mm_set_pd(bottom, right);
#endif
            for (const StoredPoint *p = begin; p != end; ++p) {
                const std::uint32_t attribute = attributes.next();
#if defined(__SSE2__)
                const __m128d xy = _mm_cvtps_pd(
                    _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p))));
                const __m128d pixel = _mm_add_pd(_mm_mul_pd(xy, scale), offset);
                // Outside the plotting area (also what a conversion to int could not hold): not drawn.
                if (_mm_movemask_pd(
                        _mm_and_pd(_mm_cmpge_pd(pixel, low), _mm_cmplt_pd(pixel, high))) != 3)
                    continue;
                const __m128i whole = _mm_cvttpd_epi32(pixel);
                const int x = _mm_cvtsi128_si32(whole);
                const int y = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
#else
                const double px = p->x * m.xScale + m.xOffset;
                const double py = p->y * m.yScale + m.yOffset;
                // Outside the plotting area (also what a cast to int could not hold): not drawn.
                if (!(px >= left && px < right && py >= top && py < bottom))
                    continue;
                const int x = static_cast<int>(px);
                const int y = static_cast<int>(py);
#endif
                Cell &cell = owner[std::size_t(y - plotTop) * std::size_t(width) +
                                   std::size_t(x - plotLeft)];
                const auto value = static_cast<Cell>(attribute + 1);
                if (cell == value) [[likely]]
                    continue;
                cell = value;
                pending[waiting++] = {x, y, attribute};
                if (waiting == batch) [[unlikely]] {
                    stampAll(bits, stride, pending, pending + waiting);
                    waiting = 0;
                }
            }
        });
    stampAll(bits, stride, pending, pending + waiting);
}

void PointsLayer::stampAll(QRgb *bits, qsizetype stride, const PendingStamp *begin,
                           const PendingStamp *end)
{
    if (begin == end)
        return;
    marker_.prepare(stride);
    const Marker::Stamp stamp(marker_);
    const QRgb *colours = palette_.data();
    const QRect reach = marker_.reach();
    // Centres from which the whole marker lies inside the plotting area.
    const int innerLeft = plot_.left() - reach.left();
    const int innerRight = plot_.right() - reach.right();
    const int innerTop = plot_.top() - reach.top();
    const int innerBottom = plot_.bottom() - reach.bottom();
    int minX = begin->x, maxX = begin->x, minY = begin->y, maxY = begin->y;
    for (const PendingStamp *s = begin; s != end; ++s) {
        minX = std::min(minX, s->x);
        maxX = std::max(maxX, s->x);
        minY = std::min(minY, s->y);
        maxY = std::max(maxY, s->y);
        const QRgb colour = colours[s->attribute];
        if (s->x >= innerLeft && s->x <= innerRight && s->y >= innerTop && s->y <= innerBottom)
            [[likely]] {
            stamp(bits + qsizetype(s->y) * stride + s->x, colour);
            continue;
        }
        // Near the edge of the plotting area the marker is clipped to it.
        marker_.stampClipped(bits, stride, s->x, s->y, plot_, colour);
    }
    changed_ |= QRect(QPoint(minX + reach.left(), minY + reach.top()),
                      QPoint(maxX + reach.right(), maxY + reach.bottom())) &
        plot_;
}
