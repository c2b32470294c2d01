/*
 * Draws lines, shapes and text on a borrowed QPainter, at device pixel positions that callers can
 * derive from data values through the layout's axes. Pen widths arrive in logical pixels and are
 * scaled by the layout's pixel ratio; positions are used as given. Each shape sets its own pen,
 * brush and smoothing, so shapes may follow one another in any order, while the clip lasts until
 * it is changed. The painter's state is saved on construction and restored on destruction, so
 * canvases sharing a painter must be nested.
 */
#include "render/PainterCanvas.h"

#include "render/ChartColour.h"
#include "render/ChartLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace {

// Transparency is a percentage from 0, opaque, to 100, invisible: 25 gives 191.25, rounded to an
// alpha of 191.
QColor withTransparency(TColor colour, int transparency)
{
    QColor c = toQColor(colour);
    c.setAlpha(static_cast<int>(std::lround(255.0 * (100 - transparency) / 100.0)));
    return c;
}

Qt::PenStyle qtStyle(TPenStyle style)
{
    // A style without a case of its own comes out solid.
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psSolid:
        break;
    }
    return Qt::SolidLine;
}

// A pen of width logical pixels at ratio; 0 is the output's thinnest line.
QPen qtPen(const CanvasPen &pen, double ratio)
{
    // The scaled width may be fractional: 1 at a ratio of 1.5 is 1.5, which line() and box() then
    // draw smoothed.
    QPen p(withTransparency(pen.colour, pen.transparency));
    p.setWidthF(pen.width * ratio);
    p.setStyle(qtStyle(pen.style));
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// True for width 0 as well, so the thinnest line counts as whole and stays unsmoothed where line()
// and box() ask.
bool wholeWidth(const QPen &pen) { return pen.widthF() == std::floor(pen.widthF()); }

// With smoothing on, a whole coordinate is the edge between two pixels. Moving 10 to 10.5 puts a
// line one pixel wide fully on pixel 10 instead of half on 9 and half on 10.
QPointF centre(CanvasPoint p) { return {p.x + 0.5, p.y + 0.5}; }

} // namespace

PainterCanvas::PainterCanvas(QPainter &painter, const ChartLayout &layout, const QFont &font,
                             const QColor &textColour, const QRect &within)
    : painter_(painter), layout_(layout), font_(font), textColour_(textColour), within_(within)
{
    // Saved before the first clip is set, so that the destructor's restore undoes the clip too.
    painter_.save();
    setClippedToPlot(true);
}

PainterCanvas::~PainterCanvas() { painter_.restore(); }

double PainterCanvas::xPixel(double value) const { return layout_.x.devicePixel(value); }
double PainterCanvas::yPixel(double value) const { return layout_.y.devicePixel(value); }
bool PainterCanvas::showsX(double value) const { return layout_.x.shows(value); }
bool PainterCanvas::showsY(double value) const { return layout_.y.shows(value); }

// The right and bottom are the last pixels inside, as QRect counts them: a plot starting at 10 and
// 100 wide ends at 109.
CanvasRect PainterCanvas::plot() const
{
    const QRect &p = layout_.plot;
    return {double(p.left()), double(p.top()), double(p.right()), double(p.bottom())};
}

double PainterCanvas::pixelRatio() const { return layout_.pixelRatio; }

void PainterCanvas::setClippedToPlot(bool clipped)
{
    // A null within_ sets no outer bound, so unclipping turns clipping off altogether; otherwise
    // drawing stays inside within_ either way.
    if (within_.isNull()) {
        if (clipped)
            painter_.setClipRect(layout_.plot);
        else
            painter_.setClipping(false);
        return;
    }
    painter_.setClipRect(clipped ? layout_.plot & within_ : within_);
}

void PainterCanvas::polyline(const std::vector<CanvasPoint> &points, const CanvasPen &pen)
{
    if (points.size() < 2)
        return;
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(points.size()));
    for (const CanvasPoint &p : points)
        line.append(centre(p));
    painter_.setRenderHint(QPainter::Antialiasing, true);
    QPen p = qtPen(pen, layout_.pixelRatio);
    // Replaces the flat caps and mitred joins of qtPen(), whose joins would stick out as spikes at
    // sharp turns.
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    painter_.setPen(p);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolyline(line);
}

void PainterCanvas::polygon(const std::vector<CanvasPoint> &points, const CanvasFill &fill)
{
    if (points.size() < 3)
        return;
    QPolygonF area;
    area.reserve(static_cast<qsizetype>(points.size()));
    for (const CanvasPoint &p : points)
        area.append(centre(p));
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(withTransparency(fill.colour, fill.transparency));
    painter_.drawPolygon(area);
}

void PainterCanvas::box(const CanvasRect &b, const CanvasFill *fill, const CanvasPen *outline,
                        bool asEllipse)
{
    // Right and bottom are the outline's own pixels: from 10 to 14, a rectangle's outline one
    // pixel wide lies on columns 10 and 14, while a fill without outline covers 10 to 13.
    const QRectF rect(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
    QPen pen = outline != nullptr ? qtPen(*outline, layout_.pixelRatio) : QPen(Qt::NoPen);
    // Closed outlines have no ends; the painter's own cap keeps them as it draws them.
    pen.setCapStyle(Qt::SquareCap);
    // Unsmoothed, so that an outline has exactly its pen's colour, while the pen is a whole
    // number of device pixels wide; smoothed when it is not, so that it keeps its weight.
    painter_.setRenderHint(QPainter::Antialiasing, outline != nullptr && !wholeWidth(pen));
    painter_.setPen(pen);
    painter_.setBrush(fill != nullptr ? QBrush(withTransparency(fill->colour, fill->transparency))
                                      : QBrush());
    if (asEllipse)
        painter_.drawEllipse(rect);
    else
        painter_.drawRect(rect);
}

void PainterCanvas::rectangle(const CanvasRect &b, const CanvasFill *fill, const CanvasPen *outline)
{
    box(b, fill, outline, false);
}

void PainterCanvas::ellipse(const CanvasRect &b, const CanvasFill *fill, const CanvasPen *outline)
{
    box(b, fill, outline, true);
}

void PainterCanvas::line(CanvasPoint from, CanvasPoint to, const CanvasPen &pen)
{
    const QPen p = qtPen(pen, layout_.pixelRatio);
    painter_.setPen(p);
    painter_.setBrush(Qt::NoBrush);
    // The exact comparison suits ends that share a coordinate; a slanted line or a fractional
    // width is smoothed through pixel centres below.
    if (wholeWidth(p) && (from.x == to.x || from.y == to.y)) {
        // Along an axis at a whole width: whole pixels, unsmoothed, centred on the line's pixel
        // as the painter lays a wide pen.
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
        return;
    }
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.drawLine(centre(from), centre(to));
}

namespace {

// The anchor is the corner that where names. Text 40 wide and 12 high, anchored rightBottom at
// (100, 50), starts at (60, 38).
QRectF textRect(CanvasPoint anchor, const QFontMetricsF &metrics, const QString &s,
                TextAnchor where)
{
    const double w = metrics.horizontalAdvance(s);
    const double h = metrics.height();
    const bool right = where == TextAnchor::rightTop || where == TextAnchor::rightBottom;
    const bool bottom = where == TextAnchor::leftBottom || where == TextAnchor::rightBottom;
    return {right ? anchor.x - w : anchor.x, bottom ? anchor.y - h : anchor.y, w, h};
}

} // namespace

void PainterCanvas::text(CanvasPoint anchor, const std::string &text, TextAnchor where)
{
    const QString s = QString::fromStdString(text);
    painter_.setFont(font_);
    painter_.setPen(textColour_);
    // Measured for the painter's own device, so that the size matches the text as drawn there.
    const QFontMetricsF metrics(font_, painter_.device());
    painter_.drawText(textRect(anchor, metrics, s, where), Qt::AlignLeft | Qt::AlignVCenter, s);
}

void PainterCanvas::textOnBackground(CanvasPoint anchor, const std::string &label, TextAnchor where)
{
    // Without a valid background colour this is plain text(). The patch uses the same rectangle as
    // the text, one line width wider on each side, and must be filled first or it would cover the
    // label.
    if (textBackground_.isValid()) {
        const QFontMetricsF metrics(font_, painter_.device());
        const double pad = layout_.lineWidth;
        painter_.fillRect(textRect(anchor, metrics, QString::fromStdString(label), where)
                              .adjusted(-pad, 0, pad, 0),
                          textBackground_);
    }
    text(anchor, label, where);
}
