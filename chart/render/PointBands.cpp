#include "render/PointBands.h"

#include "MemoryGuard.h"
#include "model/TPointSeries.h"
#include "render/ChartLayout.h"
#include "render/PictureCache.h"
#include "render/PointsLayer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <new>

bool PointBands::paint(QPainter &painter, const ChartLayout &l,
                       const std::vector<TChartSeries *> &series, int begin, int end,
                       const std::function<bool(double done)> &progress)
{
    std::vector<const TPointSeries *> shown;
    for (int i = begin; i < end; ++i) {
        const TPointSeries *points = series[static_cast<std::size_t>(i)]->asPointSeries();
        if (points != nullptr && points->drawsPoints() && points->Count() > 0)
            shown.push_back(points);
    }
    const QRect &plot = l.plot;
    if (shown.empty() || !plot.isValid())
        return true;
    const QRect wanted =
        painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() & plot : plot;
    if (wanted.isEmpty())
        return true;

    // The band is as wide as the picture, so that points land on the same columns as there;
    // booked with the pixel cells a layer keeps for it, at their widest (4 bytes a pixel).
    constexpr std::size_t largestBand = std::size_t(256) << 20;
    // One row more than the rounded radius: a marker drawn with its coverage at a fractional
    // ratio may touch it.
    const int reach = std::max(0, l.markerRadius) + 1;
    const std::size_t rowBytes = 2 * PictureCache::bytesFor(QSize(l.deviceSize.width(), 1));
    int rows = static_cast<int>(
        std::clamp<std::size_t>(largestBand / rowBytes, 1, std::size_t(wanted.height())));
    std::size_t booked = 0;
    QImage band;
    for (;; rows = (rows + 1) / 2) {
        booked = std::size_t(rows + 2 * reach) * rowBytes;
        if (MemoryGuard::takeSpare(booked)) {
            band =
                QImage(l.deviceSize.width(), rows + 2 * reach, QImage::Format_ARGB32_Premultiplied);
            if (!band.isNull())
                break;
            MemoryGuard::give(booked);
        }
        if (rows == 1)
            return true;
    }
    bool cellsAllocated = true;
    bool going = !progress || progress(0.0);
    for (int top = wanted.top(); top <= wanted.bottom() && cellsAllocated && going; top += rows) {
        const QRect core(plot.left(), top, plot.width(), std::min(rows, wanted.bottom() + 1 - top));
        const QRect reached = core.adjusted(0, -reach, 0, reach) & plot;
        band.fill(Qt::transparent);
        // The band's row 0 is the picture's row reached.top().
        PixelMapping mapping = l.pixelMapping();
        mapping.yOffset -= reached.top();
        const QRect bandPlot(plot.left(), 0, plot.width(), reached.height());
        for (const TPointSeries *points : shown) {
            PointsLayer layer;
            layer.reset(bandPlot, mapping, points->Pointer().Style(),
                        ChartLayout::logicalMarkerRadius, l.pixelRatio);
            try {
                layer.replay(*points, band);
            } catch (const std::bad_alloc &) {
                // The band's cells: booked, yet the machine had not the memory after all.
                cellsAllocated = false;
                break;
            }
        }
        if (!cellsAllocated)
            break;
        // The part drawn as an image of its own over the band's pixels, not a part of the band
        // asked for: an SVG generator draws the whole of an image it is given. A view, not a
        // copy, so that it needs no memory beyond the band's.
        const QImage &pixels = band;
        const QImage part(pixels.scanLine(core.top() - reached.top()) +
                              std::size_t(core.left()) * sizeof(QRgb),
                          core.width(), core.height(), pixels.bytesPerLine(), pixels.format());
        painter.drawImage(core.topLeft(), part);
        if (progress)
            going = progress(double(core.bottom() + 1 - wanted.top()) / wanted.height());
    }
    band = QImage();
    MemoryGuard::give(booked);
    return going;
}
