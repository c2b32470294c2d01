// The canvas the series paint themselves on (model/SeriesCanvas), carried out on a QPainter in
// the device pixels of a chart's layout: the same calls for the screen's picture at any pixel
// ratio, and for SVG and PDF, where lines and fills stay vectors.
//
// Whole pixels: values land where ChartLayout puts them, on whole device pixels. Outlines of
// rectangles and ellipses and straight lines along an axis are drawn unsmoothed when their width
// is a whole number of device pixels, so that they keep their colour to the pixel (as the
// frame's lines do); polylines and fills are smoothed and run through the pixels' centres, so
// that a level stretch of a line is as crisp as an axis.
#pragma once

#include "model/SeriesCanvas.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;
struct ChartLayout;

class PainterCanvas : public SeriesCanvas {
public:
    // Paints onto painter by layout, texts in font and textColour. Clipped to the plot until
    // told otherwise, and always to within, where within is given (device pixels); the
    // painter's state is restored when the canvas goes.
    PainterCanvas(QPainter &painter, const ChartLayout &layout, const QFont &font,
                  const QColor &textColour, const QRect &within = QRect());
    ~PainterCanvas();
    PainterCanvas(const PainterCanvas &) = delete;
    PainterCanvas &operator=(const PainterCanvas &) = delete;

    double xPixel(double value) const override;
    double yPixel(double value) const override;
    bool showsX(double value) const override;
    bool showsY(double value) const override;
    CanvasRect plot() const override;
    double pixelRatio() const override;

    void polyline(const std::vector<CanvasPoint> &points, const CanvasPen &pen) override;
    void polygon(const std::vector<CanvasPoint> &points, const CanvasFill &fill) override;
    void rectangle(const CanvasRect &box, const CanvasFill *fill,
                   const CanvasPen *outline) override;
    void ellipse(const CanvasRect &box, const CanvasFill *fill, const CanvasPen *outline) override;
    void line(CanvasPoint from, CanvasPoint to, const CanvasPen &pen) override;
    void text(CanvasPoint anchor, const std::string &text, TextAnchor where) override;
    void textOnBackground(CanvasPoint anchor, const std::string &label, TextAnchor where) override;
    // The plot's background for textOnBackground; none (the default) draws the text alone.
    void setTextBackground(const QColor &colour) { textBackground_ = colour; }
    void setClippedToPlot(bool clipped) override;

private:
    // A box's outline and fill, unsmoothed at whole device widths; ellipse or rectangle.
    void box(const CanvasRect &box, const CanvasFill *fill, const CanvasPen *outline,
             bool asEllipse);

    QPainter &painter_;
    const ChartLayout &layout_;
    QFont font_;
    QColor textBackground_;
    QColor textColour_;
    QRect within_;
};
