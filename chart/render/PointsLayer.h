// The picture of one point series, kept between paints. Per pixel of the plotting area it
// remembers the attribute of the last point whose marker is centred there. Points are taken
// in order; a point's marker is stamped (pre-rendered offsets into the image's pixels) only
// when it changes its pixel's attribute, since the same marker is already there otherwise.
// Adding points between paints and drawing them all at once after a resize thus give the same
// picture, and the markers stamped are bounded by the pixels that change, not by N, while the
// points have few colours. Marker holds the marker's shape at the layer's pixel ratio.
#pragma once

#include "model/ChartParts.h"
#include "render/Marker.h"
#include "render/PixelMapping.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

class PointStore;
class TPointSeries;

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

    // A stretch of at least two pieces of piecePoints (a full repaint of a large series) is
    // drawn in pieces of up to largestPiecePoints by up to drawingThreads() threads, each
    // finding the changes its piece makes, which this thread then stamps in the points' order:
    // the same picture as one thread draws.
    static constexpr int piecePoints = 1 << 20;
    static constexpr int largestPiecePoints = 1 << 23;
    static constexpr unsigned maxDrawingThreads = 4;
    // At most maxDrawingThreads; 0 (the default) takes the processors the process may use.
    static void setDrawingThreads(unsigned threads);
    static unsigned drawingThreads();
    // How many threads found the changes of the last stretch drawn (1: drawn in order here).
    unsigned lastDrawingThreads() const { return lastDrawingThreads_; }

private:
    void updatePalette(const TPointSeries &series);
    template <class Centre>
    void forEachCentre(const PointStore &store, int from, int to, Centre &&centre) const;
    template <class Cell>
    void draw(const PointStore &store, int from, int to, std::vector<Cell> &owner, QRgb *bits,
              qsizetype stride);
    template <class Cell>
    void drawFromPoints(const PointStore &store, int from, int to, std::vector<Cell> &owner,
                        QRgb *bits, qsizetype stride);
    template <class Cell>
    bool drawInPieces(const PointStore &store, int from, int to, std::vector<Cell> &owner,
                      QRgb *bits, qsizetype stride);
    // A marker still to be stamped.
    struct PendingStamp {
        int x;
        int y;
        std::uint32_t attribute;
    };
    class Stamps;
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
    Marker marker_;

    QRect changed_;
    bool started_ = false;
    int drawn_ = 0;
    unsigned lastDrawingThreads_ = 1;
    std::uint64_t contentsGeneration_ = 0;
    std::uint64_t orderGeneration_ = 0;
};
