// Paints a ChartModel. One entry draws a chart once onto any QPainter (a QImage, a QPdfWriter,
// a QSvgGenerator, a widget) at a logical size and device pixel ratio; an object of the class
// keeps the picture between paints for a chart that is shown: the frame (title, legend, wall,
// grid, axes, the shapes below the first point series) is painted once per layout, and the
// points of each point series are added as they arrive (PointsLayer). Of the series below the
// first point series, the frame keeps those that stayed as they were, from the lowest up to the
// first that changed: a repaint after data appended to one series paints that series and those
// above it, onto a copy of the frame, and nothing below. The frame is FramePainter's, the
// pictures PictureCache's; without a picture the points are drawn in bands (PointBands).
#pragma once

#include "model/ChartModel.h"
#include "render/ChartLayout.h"
#include "render/ChartStyle.h"
#include "render/FramePainter.h"
#include "render/PictureCache.h"
#include "render/PointsLayer.h"

#include <QFont>
#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QPainter;
class TChartSeries;
class TChartShape;
class TPointSeries;

struct RenderOptions {
    // Title, legend, wall, grid, axes, labels and shapes as painter calls (lines, rectangles,
    // text) instead of pixels; the points stay pixels at the output's resolution (a band of
    // rows at a time, each booked with MemoryGuard as a spare). For outputs that keep vectors
    // (SVG, PDF); on a QImage, text and lines may then differ from the screen's picture by
    // their smoothing.
    bool frameAsVectors = false;
};

// Told between bands of points, as drawn with frameAsVectors, how far they have come, from 0
// to 1; answering false stops the drawing there, the output left incomplete.
using RenderProgress = std::function<bool(double done)>;

class ChartRenderer {
public:
    // Draws model onto painter, filling the rectangle from (0, 0) of logicalSize in the
    // painter's coordinates, with pixelRatio device pixels a logical one: the chart's pixel
    // sizes (margins, ticks, markers) and fonts scale with it, and the points are drawn at
    // that resolution. At the widget's size and ratio the picture is the widget's.
    static void render(const ChartModel &model, const ChartStyle &style, QPainter &painter,
                       QSizeF logicalSize, qreal pixelRatio, const RenderOptions &options = {},
                       const RenderProgress &progress = {});

    explicit ChartRenderer(const ChartModel &model) : model_(model) {}
    ChartRenderer(const ChartRenderer &) = delete;
    ChartRenderer &operator=(const ChartRenderer &) = delete;

    // What to paint for; a change lays the chart out anew.
    void setStyle(const ChartStyle &style);
    // deviceSize is the picture's size in device pixels: by default the logical size times
    // the ratio, rounded; a widget at a fractional ratio covers a row or column more or fewer,
    // depending on where it sits in its window.
    void setTarget(QSizeF logicalSize, qreal pixelRatio, QSize deviceSize = QSize());
    // A setting changed: lay out and paint the frame anew.
    void invalidate() { valid_ = false; }

    // The layout for the current target, laid out again when anything it depends on changed.
    const ChartLayout &layout();
    bool layoutIsCurrent() const;
    // The layout last made, current or not.
    const ChartLayout &lastLayout() const { return layout_; }
    // Whether the frame in the picture was painted for the current layout.
    bool frameIsCurrent() const;

    // Brings the picture up to date with the model: frame, shapes and points. The points not
    // yet drawn of `leaveNewPointsOf`, the top series, are left to whoever draws them.
    void updatePicture(const TPointSeries *leaveNewPointsOf = nullptr);
    // The picture in device pixels, the size of the layout; null before the first update or
    // when no picture of that size can be had. Reallocated only by updatePicture. Its memory
    // and the frame's are booked with MemoryGuard as a spare (MemoryGuard::takeSpare): when
    // they do not fit, or cannot be allocated, there is no picture, the kept points are let go,
    // and whoever shows the chart paints it with render, every point each time; each update
    // tries again, so the picture comes back once memory is.
    QImage &picture() { return pictures_.composite(); }
    // How many device pixels of `area` the point series cover in the picture: those where it
    // differs from the frame beneath them. 0 without a picture.
    int pointPixelsIn(const QRect &area) const;
    // The kept points of a series; null when it has none yet.
    PointsLayer *layerOf(const TChartSeries &series);
    // A series leaves: its points go with it.
    void forget(const TChartSeries &series) { layers_.erase(&series); }

private:
    QSize targetDeviceSize() const;
    // The pictures' resolution for the style and ratio, and an image like them.
    double dotsPerMeter() const;
    QImage newImage(QSize deviceSize) const;
    FrameFonts frameFonts() const;
    // The fonts of labels and legend, and of the title, for the current ratio.
    QFont labelFont() const;
    QFont titleFont() const;
    // The frame anew with the series from 0 to inFrame - 1 (below the first point series).
    void paintFrame(int inFrame);
    // Paints the series from .. to - 1 (below the first point series) as the frame has them.
    void paintFrameSeries(QImage &image, int from, int to) const;
    // A series as it was painted: its revision and how many values it held.
    struct PaintedSeries {
        const TChartSeries *series;
        std::uint64_t revision;
        std::size_t values;
    };
    // How many of the model's series, from the lowest, are in seen as they are now.
    using Revisions = std::vector<PaintedSeries>;
    std::size_t unchangedSince(const Revisions &seen) const;
    Revisions revisionsOf(std::size_t count) const;
    // When the one series that changed since the picture was put together only had values
    // appended, and the chart has no point series: paints the picture again only where the
    // values changed it; false, having painted nothing, when that cannot be told.
    bool paintAppendedOnly();
    // The legend onto image.
    void paintLegend(QImage &image) const;

    const ChartModel &model_;
    ChartStyle style_;
    QSizeF logicalSize_;
    qreal pixelRatio_ = 1.0;
    QSize deviceSize_;

    ChartLayout layout_;
    bool valid_ = false;
    // Counts the layouts made, so that the frame knows whether it was painted for this one.
    std::uint64_t layoutSerial_ = 0;
    std::uint64_t frameSerial_ = 0;
    // The series painted into the frame, from the lowest, as they were then; and whether the
    // legend, which lies above them, is painted there too.
    Revisions inFrame_;
    bool legendInFrame_ = false;
    // Every series as it was when the picture was last put together.
    Revisions composed_;
    PictureCache pictures_;
    std::map<const TChartSeries *, PointsLayer> layers_;
};
