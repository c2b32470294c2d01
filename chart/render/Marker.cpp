#include "render/Marker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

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

void Marker::reset(TSeriesPointerStyle style, int radius, qreal pixelRatio)
{
    pixels_.clear();
    stride_ = -1;
    if (!(pixelRatio > 0.0) || !std::isfinite(pixelRatio))
        pixelRatio = 1.0;
    reach_ = QRect(0, 0, 1, 1);
    for (const auto &[offset, coverage] : markerPixels(style, std::max(0, radius), pixelRatio)) {
        pixels_.push_back({offset, coverage});
        reach_ |= QRect(offset, QSize(1, 1));
    }
}

void Marker::layOut(qsizetype stride)
{
    spans_.clear();
    edges_.clear();
    chunks_.clear();
    // Row by row; each row of the marker is one run of pixels, its shape being convex.
    for (std::size_t rowStart = 0; rowStart < pixels_.size();) {
        std::size_t rowEnd = rowStart + 1;
        while (rowEnd < pixels_.size() &&
               pixels_[rowEnd].offset.y() == pixels_[rowStart].offset.y())
            ++rowEnd;
        const int y = pixels_[rowStart].offset.y();
        const int first = pixels_[rowStart].offset.x();
        const int length = static_cast<int>(rowEnd - rowStart);
        auto coverageAt = [&](int i) { return pixels_[rowStart + std::size_t(i)].coverage; };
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
                Chunk chunk{};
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
                chunks_.push_back(chunk);
            }
        }
#endif
        for (int i = 0; i < length; ++i) {
            if (blended[std::size_t(i)])
                continue;
            if (coverageAt(i) != 255)
                edges_.push_back({offsetAt(i), coverageAt(i)});
            else if (i > 0 && !blended[std::size_t(i - 1)] && coverageAt(i - 1) == 255)
                ++spans_.back().length;
            else
                spans_.push_back({offsetAt(i), 1});
        }
        rowStart = rowEnd;
    }
    stride_ = stride;
}
