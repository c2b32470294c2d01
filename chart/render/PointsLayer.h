// The picture of one point series, kept between paints. Per pixel of the plotting area it
// remembers the attribute of the last point whose marker is centred there. Points are taken
// in order; a point's marker is stamped (pre-rendered offsets into the image's pixels) only
// when it changes its pixel's attribute, since the same marker is already there otherwise.
// Adding points between paints and drawing them all at once after a resize thus give the same
// picture, and the markers stamped are bounded by the pixels that change, not by N, while the
// points have few colours.
// At a pixel ratio other than 1 the marker is the same shape scaled by the ratio, so that its
// area grows as the square of the ratio. At a whole ratio each of its pixels becomes a block of
// whole pixels; at any other it is pre-rendered once with the share of each pixel it covers:
// whole pixels are set, the pixels along its edge blended by their share.
#pragma once

#include "model/ChartParts.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

class PointStore;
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
    // Starts afresh for a plotting area (device pixels), a mapping and a marker: markerRadius
    // logical pixels each side of its centre pixel, drawn at pixelRatio device pixels a
    // logical one.
    void reset(const QRect &plot, const PixelMapping &mapping, TSeriesPointerStyle style,
               int markerRadius, qreal pixelRatio = 1.0);

    // Whether the picture of this layer has to be made again from the first point: the layer
    // is new, the series was cleared, or ordering moved points not yet drawn.
    bool needsReplay(const TPointSeries &series) const;
    // Whether the series holds points not yet drawn.
    bool hasNewPoints(const TPointSeries &series) const;
    // Draws every point onto target, which shows what lies beneath this layer.
    void replay(const TPointSeries &series, QImage &target);
    // Draws the points not yet drawn onto target, which shows this layer as drawn so far.
    void addNewPoints(const TPointSeries &series, QImage &target);

    // Whether every point of the series is drawn.
    bool isUpToDate(const TPointSeries &series) const
    {
        return !needsReplay(series) && !hasNewPoints(series);
    }

    // How many of the stored points are drawn.
    int drawnCount() const { return drawn_; }
    // The pixels drawing changed since the last call (device pixels; empty for none).
    QRect takeChangedArea()
    {
        const QRect area = changed_;
        changed_ = QRect();
        return area;
    }
    // How many attributes the layer has colours for, and taking the colours of new ones.
    std::size_t knownAttributes() const { return palette_.size(); }
    void learnAttributes(const TPointSeries &series) { updatePalette(series); }
    // Draws the stored points from drawnCount() up to `to` onto the picture at bits (stride
    // pixels a row), the picture addNewPoints last drew on. Looks at nothing of the series but
    // those points, so it may run on another thread while the series grows past `to` (the
    // store flushed before `to` was published to it); the points must have attributes the
    // layer knows.
    void drawStored(const PointStore &store, int to, QRgb *bits, qsizetype stride);

private:
    void updatePalette(const TPointSeries &series);
    template <class Cell>
    void draw(const PointStore &store, int from, int to, std::vector<Cell> &owner, QRgb *bits,
              qsizetype stride);
    // A marker still to be stamped.
    struct PendingStamp {
        int x;
        int y;
        std::uint32_t attribute;
    };
    // Lays the marker's pixels out for images of that stride.
    void layOutMarker(qsizetype stride);
    void stampAll(QRgb *bits, qsizetype stride, const PendingStamp *begin, const PendingStamp *end);
    std::size_t cellCount() const;

    QRect plot_;
    PixelMapping mapping_;
    // Attribute + 1 per plot pixel, 0 for none. A byte a pixel while the series has few
    // attributes, which keeps the buffer in the processor's cache; four once it has more.
    std::vector<std::uint8_t> smallOwner_;
    std::vector<std::uint32_t> wideOwner_;
    bool wide_ = false;
    std::vector<QRgb> palette_; // per attribute
    // The marker as pixel offsets from its centre, with the share of the pixel it covers
    // (255 for all of it), row by row.
    struct MarkerPixel {
        QPoint offset;
        std::uint8_t coverage;
    };
    std::vector<MarkerPixel> marker_;
    // Its whole pixels as runs along a row: where each starts, as an offset into the image's
    // pixels for the stride they were made for, and how long it is; its partly covered pixels
    // as offsets with their share.
    struct MarkerSpan {
        qsizetype offset;
        int length;
    };
    struct MarkerEdge {
        qsizetype offset;
        std::uint32_t coverage;
    };
    std::vector<MarkerSpan> markerSpans_;
    std::vector<MarkerEdge> markerEdges_;
    // Four pixels of a row blended at once: their shares, and what is left of them (255 - share),
    // for each of their four channels.
    struct MarkerChunk {
        qsizetype offset;
        alignas(16) std::uint16_t coverage[16];
        alignas(16) std::uint16_t rest[16];
    };
    std::vector<MarkerChunk> markerChunks_;
    qsizetype markerStride_ = -1;
    // How far the marker reaches from its centre pixel: to the left, right, top and bottom.
    QRect markerReach_;

    QRect changed_;
    bool started_ = false;
    int drawn_ = 0;
    std::uint64_t contentsGeneration_ = 0;
    std::uint64_t orderGeneration_ = 0;
};
