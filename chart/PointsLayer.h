// The picture of one point series, kept between paints. Per pixel of the plotting area it
// remembers the attribute of the last point whose marker is centred there; new points are
// mapped once, and a marker is stamped only where a pixel's colour changes, through
// pre-rendered offsets into the image's scan lines. A full redraw maps every point once and
// then stamps at most one marker per pixel, so its stamping is bounded by the area, not by N.
#pragma once

#include "ChartParts.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

class TPointSeries;

// Axis values to device pixels: pixel = value * scale + offset, the offsets already holding
// the half pixel that rounds to the nearest pixel.
struct PixelMapping {
    double xScale = 1.0;
    double xOffset = 0.0;
    double yScale = 1.0;
    double yOffset = 0.0;
};

class PointsLayer {
public:
    enum class Change { none, added, full };

    // Starts afresh for a plotting area (device pixels), a mapping and a marker.
    void reset(const QRect &plot, const PixelMapping &mapping, TSeriesPointerStyle style,
               int markerRadius);

    // Records the series' points not yet recorded. With a target, the markers of those that
    // change a pixel are stamped onto it at once (the target already shows every point
    // recorded before). Returns full when the layer had to start over, since what the target
    // shows no longer fits: then it needs stampAll onto a fresh background.
    Change sync(const TPointSeries &series, QImage *target);

    // Stamps the marker of every recorded pixel onto target.
    void stampAll(QImage &target) const;

    int recordedCount() const { return recorded_; }
    // Whether every point of the series is recorded.
    bool isUpToDate(const TPointSeries &series) const;

private:
    void restart(const TPointSeries &series);
    void updatePalette(const TPointSeries &series);
    template <bool stampNow, class Cell>
    void record(const TPointSeries &series, int from, std::vector<Cell> &owner, QImage *target);
    template <class Cell>
    void stampAll(const std::vector<Cell> &owner, QImage &target) const;
    void stamp(QImage &target, int x, int y, QRgb colour) const;
    std::size_t cellCount() const;

    QRect plot_;
    PixelMapping mapping_;
    // Attribute + 1 per plot pixel, 0 for none. A byte a pixel while the series has few
    // attributes, which keeps the buffer in the processor's cache; four once it has more.
    std::vector<std::uint8_t> smallOwner_;
    std::vector<std::uint32_t> wideOwner_;
    bool wide_ = false;
    std::vector<QRgb> palette_;         // per attribute
    // The marker as pixel offsets from its centre.
    std::vector<QPoint> marker_;
    int markerRadius_ = 0;

    bool started_ = false;
    int recorded_ = 0;
    std::uint64_t contentsGeneration_ = 0;
    std::uint64_t orderGeneration_ = 0;
};
