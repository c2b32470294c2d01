#include "render/PointsLayer.h"

#include "model/TPointSeries.h"
#include "render/ChartColour.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sets n pixels from d on to colour. Short runs, as markers have, take a few stores that may
// overlap rather than one per pixel.
inline void fillRun(QRgb *d, int n, QRgb colour)
{
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
        for (int i = 0; i < n - 4; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 4), four);
        return;
    }
    if (n >= 2) {
        const __m128i two = _mm_set1_epi32(static_cast<int>(colour));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d), two);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + n - 2), two);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        d[i] = colour;
}

// colour over d, covering `coverage` 255ths of the pixel; on opaque pixels and premultiplied
// ones alike, for an opaque colour.
inline QRgb blendPixel(QRgb d, QRgb colour, std::uint32_t coverage)
{
    const std::uint32_t rest = 255 - coverage;
    auto mix = [](std::uint32_t t) {
        return ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    };
    const std::uint32_t rb = mix((colour & 0x00FF00FFu) * coverage + (d & 0x00FF00FFu) * rest);
    const std::uint32_t ag =
        mix(((colour >> 8) & 0x00FF00FFu) * coverage + ((d >> 8) & 0x00FF00FFu) * rest);
    return rb | (ag << 8);
}

#if defined(__SSE2__)
// The same for four pixels from d on, each covered as the blend says: source is the colour's
// channels as 16-bit numbers, twice.
template <class Chunk>
inline void blendFour(QRgb *d, __m128i source, const Chunk &chunk)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
    const __m128i *coverage = reinterpret_cast<const __m128i *>(chunk.coverage);
    const __m128i *rest = reinterpret_cast<const __m128i *>(chunk.rest);
    auto mix = [&](__m128i below, int half) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(source, _mm_load_si128(coverage + half)),
                                  _mm_mullo_epi16(below, _mm_load_si128(rest + half)));
        // t / 255, rounded, as blendPixel does it.
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80));
        return _mm_srli_epi16(t, 8);
    };
    const __m128i low = mix(_mm_unpacklo_epi8(under, zero), 0);
    const __m128i high = mix(_mm_unpackhi_epi8(under, zero), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_packus_epi16(low, high));
}
#endif

// How much of the length from a to a + 1 lies between low and high.
double overlap(double a, double low, double high)
{
    return std::max(0.0, std::min(a + 1.0, high) - std::max(a, low));
}

// The marker's pixels and the share of each that it covers, row by row. At ratio 1 the
// pixels within radius of the centre pixel: a square, or for a circle those whose distance
// squared is at most r * r + r. At a whole ratio those pixels scaled, each a block of whole
// pixels. At any other ratio the same shape scaled: a square of that side times the ratio, or
// a disc of that pixel count times the ratio squared as its area, laid so that the square's
// edges fall on pixel edges where its side is a whole number.
std::vector<std::pair<QPoint, std::uint8_t>> markerPixels(TSeriesPointerStyle style, int radius,
                                                          qreal ratio)
{
    std::vector<std::pair<QPoint, std::uint8_t>> pixels;
    int designCount = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (style == psRectangle || dx * dx + dy * dy <= radius * radius + radius) {
                pixels.emplace_back(QPoint(dx, dy), 255);
                ++designCount;
            }
    if (ratio == 1.0)
        return pixels;
    // Coordinates from the centre pixel's top left corner; the centre sits within that pixel.
    const double side = (2 * radius + 1) * ratio;
    const double centre = side / 2 - std::floor(side / 2);
    if (ratio == std::floor(ratio) && ratio <= 64.0) {
        // At a whole ratio every pixel of the design becomes a block of ratio x ratio whole
        // pixels: the shape and its area exactly, its edges as crisp as at 1, and nothing to
        // blend with what lies beneath, which the stamp then need not read.
        const int n = static_cast<int>(ratio);
        const int left = static_cast<int>(centre - side / 2);
        std::vector<std::pair<QPoint, std::uint8_t>> scaled;
        scaled.reserve(pixels.size() * std::size_t(n * n));
        for (std::size_t row = 0; row < pixels.size();) {
            std::size_t rowEnd = row;
            while (rowEnd < pixels.size() && pixels[rowEnd].first.y() == pixels[row].first.y())
                ++rowEnd;
            const int top = left + (pixels[row].first.y() + radius) * n;
            for (int sy = 0; sy < n; ++sy)
                for (std::size_t i = row; i < rowEnd; ++i)
                    for (int sx = 0; sx < n; ++sx)
                        scaled.emplace_back(
                            QPoint(left + (pixels[i].first.x() + radius) * n + sx, top + sy), 255);
            row = rowEnd;
        }
        return scaled;
    }
    pixels.clear();
    const double half =
        style == psRectangle ? side / 2 : std::sqrt(designCount / std::numbers::pi) * ratio;
    const int first = static_cast<int>(std::floor(centre - half));
    const int last = static_cast<int>(std::ceil(centre + half));
    // A disc's coverage from samples: 16 x 16 a pixel, as fine as a byte tells it.
    constexpr int samples = 16;
    for (int dy = first; dy <= last; ++dy)
        for (int dx = first; dx <= last; ++dx) {
            double covered = 0.0;
            if (style == psRectangle) {
                covered = overlap(dx, centre - half, centre + half) *
                    overlap(dy, centre - half, centre + half);
            } else {
                int inside = 0;
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx) {
                        const double x = dx + (sx + 0.5) / samples - centre;
                        const double y = dy + (sy + 0.5) / samples - centre;
                        inside += x * x + y * y <= half * half;
                    }
                covered = inside / double(samples * samples);
            }
            const long coverage = std::lround(covered * 255);
            if (coverage > 0)
                pixels.emplace_back(QPoint(dx, dy), static_cast<std::uint8_t>(coverage));
        }
    return pixels;
}

} // namespace

void PointsLayer::reset(const QRect &plot, const PixelMapping &mapping, TSeriesPointerStyle style,
                        int markerRadius, qreal pixelRatio)
{
    plot_ = plot;
    mapping_ = mapping;
    marker_.clear();
    markerStride_ = -1;
    if (!(pixelRatio > 0.0) || !std::isfinite(pixelRatio))
        pixelRatio = 1.0;
    markerReach_ = QRect(0, 0, 1, 1);
    for (const auto &[offset, coverage] :
         markerPixels(style, std::max(0, markerRadius), pixelRatio)) {
        marker_.push_back({offset, coverage});
        markerReach_ |= QRect(offset, QSize(1, 1));
    }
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
    changed_ = plot_;
    addNewPoints(series, target);
}

void PointsLayer::updatePalette(const TPointSeries &series)
{
    const std::size_t count = series.AttributeCount();
    for (std::size_t a = palette_.size(); a < count; ++a)
        palette_.push_back(toQRgb(series.AttributeColour(static_cast<std::uint32_t>(a))));
    if (!wide_ && count >= 255) {
        wideOwner_.assign(smallOwner_.begin(), smallOwner_.end());
        smallOwner_.clear();
        smallOwner_.shrink_to_fit();
        wide_ = true;
    }
}

void PointsLayer::addNewPoints(const TPointSeries &series, QImage &target)
{
    orderGeneration_ = series.OrderGeneration();
    const int count = series.StoredPoints().count();
    if (drawn_ == count)
        return;
    updatePalette(series);
    if (target.size().isValid())
        // bits() once: every scanLine() or bits() call checks whether the image must be detached.
        drawStored(series.StoredPoints(), count, reinterpret_cast<QRgb *>(target.bits()),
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

void PointsLayer::layOutMarker(qsizetype stride)
{
    markerSpans_.clear();
    markerEdges_.clear();
    markerChunks_.clear();
    // Row by row; each row of the marker is one run of pixels, its shape being convex.
    for (std::size_t rowStart = 0; rowStart < marker_.size();) {
        std::size_t rowEnd = rowStart + 1;
        while (rowEnd < marker_.size() &&
               marker_[rowEnd].offset.y() == marker_[rowStart].offset.y())
            ++rowEnd;
        const int y = marker_[rowStart].offset.y();
        const int first = marker_[rowStart].offset.x();
        const int length = static_cast<int>(rowEnd - rowStart);
        auto coverageAt = [&](int i) { return marker_[rowStart + std::size_t(i)].coverage; };
        auto offsetAt = [&](int i) { return qsizetype(y) * stride + first + i; };
        // Pixels the four-pixel blends take: every partly covered one of a row of four or
        // more, four at a time, the last four of the row at most.
        std::vector<bool> blended(std::size_t(length), false);
#if defined(__SSE2__)
        if (length >= 4) {
            for (int i = 0; i < length; ++i) {
                if (coverageAt(i) == 255 || blended[std::size_t(i)])
                    continue;
                const int at = std::min(i, length - 4);
                MarkerChunk chunk{};
                chunk.offset = offsetAt(at);
                for (int k = 0; k < 4; ++k) {
                    // Pixels an earlier blend took are left as they are.
                    const std::uint16_t c = blended[std::size_t(at + k)] ? 0 : coverageAt(at + k);
                    blended[std::size_t(at + k)] = true;
                    for (int channel = 0; channel < 4; ++channel) {
                        chunk.coverage[4 * k + channel] = c;
                        chunk.rest[4 * k + channel] = static_cast<std::uint16_t>(255 - c);
                    }
                }
                markerChunks_.push_back(chunk);
            }
        }
#endif
        for (int i = 0; i < length; ++i) {
            if (blended[std::size_t(i)])
                continue;
            if (coverageAt(i) != 255)
                markerEdges_.push_back({offsetAt(i), coverageAt(i)});
            else if (i > 0 && !blended[std::size_t(i - 1)] && coverageAt(i - 1) == 255)
                ++markerSpans_.back().length;
            else
                markerSpans_.push_back({offsetAt(i), 1});
        }
        rowStart = rowEnd;
    }
    markerStride_ = stride;
}

void PointsLayer::stampAll(QRgb *bits, qsizetype stride, const PendingStamp *begin,
                           const PendingStamp *end)
{
    if (begin == end)
        return;
    if (markerStride_ != stride)
        layOutMarker(stride);
    const MarkerSpan *spans = markerSpans_.data();
    const std::size_t spanCount = markerSpans_.size();
    const MarkerEdge *edges = markerEdges_.data();
    const std::size_t edgeCount = markerEdges_.size();
    const MarkerChunk *chunks = markerChunks_.data();
    const std::size_t chunkCount = markerChunks_.size();
    const QRgb *colours = palette_.data();
    const QRect reach = markerReach_;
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
            QRgb *centre = bits + qsizetype(s->y) * stride + s->x;
            for (std::size_t i = 0; i < spanCount; ++i)
                fillRun(centre + spans[i].offset, spans[i].length, colour);
#if defined(__SSE2__)
            if (chunkCount != 0) {
                const __m128i zero = _mm_setzero_si128();
                const __m128i source =
                    _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
                for (std::size_t i = 0; i < chunkCount; ++i)
                    blendFour(centre + chunks[i].offset, source, chunks[i]);
            }
#endif
            for (std::size_t i = 0; i < edgeCount; ++i) {
                QRgb &pixel = centre[edges[i].offset];
                pixel = blendPixel(pixel, colour, edges[i].coverage);
            }
            continue;
        }
        // Near the edge of the plotting area the marker is clipped to it.
        for (const MarkerPixel &pixel : marker_) {
            const int px = s->x + pixel.offset.x();
            const int py = s->y + pixel.offset.y();
            if (!plot_.contains(px, py))
                continue;
            QRgb &target = bits[qsizetype(py) * stride + px];
            target = pixel.coverage == 255 ? colour : blendPixel(target, colour, pixel.coverage);
        }
    }
    changed_ |= QRect(QPoint(minX + reach.left(), minY + reach.top()),
                      QPoint(maxX + reach.right(), maxY + reach.bottom())) &
        plot_;
}
