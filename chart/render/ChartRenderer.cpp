#include "render/ChartRenderer.h"

#include "MemoryGuard.h"
#include "model/TChartShape.h"
#include "model/TPointSeries.h"
#include "render/AxisScale.h"
#include "render/ChartColour.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

QString qText(const std::string &text) { return QString::fromStdString(text); }

// The fonts a frame is painted with, sized for the device it is painted on.
struct FrameFonts {
    QFont label;
    QFont title;
};

void paintShape(QPainter &painter, const ChartLayout &layout, const TChartShape &shape)
{
    const double x0 = layout.x.devicePixel(shape.X0());
    const double x1 = layout.x.devicePixel(shape.X1());
    const double y0 = layout.y.devicePixel(shape.Y0());
    const double y1 = layout.y.devicePixel(shape.Y1());
    const QRectF box(QPointF(std::min(x0, x1), std::min(y0, y1)),
                     QPointF(std::max(x0, x1), std::max(y0, y1)));

    painter.save();
    painter.setClipRect(layout.plot);
    // Unsmoothed, so that an outline has exactly its pen's colour, while the pen is a whole
    // number of device pixels wide; smoothed when it is not, so that it keeps its weight.
    const double width = shape.Pen().Width() * layout.pixelRatio;
    painter.setRenderHint(QPainter::Antialiasing, width != std::floor(width));
    QPen pen(toQColor(shape.Pen().Color()));
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(shape.Brush().Style() == bsSolid ? QBrush(toQColor(shape.Brush().Color()))
                                                      : QBrush());
    if (shape.Style() == chasCircle)
        painter.drawEllipse(box);
    else
        painter.drawRect(box);
    painter.restore();
}

// A line of the frame, lineWidth device pixels wide; the cosmetic pen at one.
QPen framePen(const QColor &colour, int lineWidth, Qt::PenStyle style = Qt::SolidLine)
{
    if (lineWidth <= 1)
        return QPen(colour, 0, style);
    return QPen(QBrush(colour), lineWidth, style, Qt::FlatCap, Qt::MiterJoin);
}

// A frame of w device pixels just inside rect.
void frameRect(QPainter &painter, const QRect &rect, int w)
{
    const QColor black(Qt::black);
    painter.fillRect(QRect(rect.topLeft(), QSize(rect.width(), w)), black);
    painter.fillRect(QRect(QPoint(rect.left(), rect.bottom() - w + 1), QSize(rect.width(), w)),
                     black);
    painter.fillRect(QRect(QPoint(rect.left(), rect.top() + w), QSize(w, rect.height() - 2 * w)),
                     black);
    painter.fillRect(
        QRect(QPoint(rect.right() - w + 1, rect.top() + w), QSize(w, rect.height() - 2 * w)),
        black);
}

// In the painter's current font.
void paintLegend(QPainter &painter, const ChartModel &model, const ChartLayout &layout,
                 const ChartStyle &style)
{
    const QRect &box = layout.legend;
    if (box.isNull())
        return;
    painter.save();
    const int w = layout.lineWidth;
    painter.fillRect(box, Qt::white);
    frameRect(painter, box, w);
    const double row = layout.legendRowHeight;
    const double swatch = row * 0.6;
    double y = box.top() + layout.gap;
    for (const TChartSeries *series : model.allSeries()) {
        const QRectF mark(box.left() + layout.gap, y + (row - swatch) / 2, swatch, swatch);
        painter.setPen(framePen(Qt::black, w));
        painter.setBrush(toQColor(series->SeriesColor()));
        const TPointSeries *points = series->asPointSeries();
        if (points != nullptr && points->Pointer().Style() == psCircle)
            painter.drawEllipse(mark);
        else
            painter.drawRect(mark);
        painter.setPen(style.text);
        painter.drawText(QRectF(mark.right() + 2 * layout.gap, y, box.right() - mark.right(), row),
                         Qt::AlignLeft | Qt::AlignVCenter, qText(series->Title()));
        y += row;
    }
    painter.restore();
}

// Title, wall, grid, axes and their labels, the shapes below the first point series and the
// legend, in device pixels of the layout.
void paintFrame(QPainter &painter, const ChartModel &model, const ChartLayout &l,
                const ChartStyle &style, const FrameFonts &fonts)
{
    painter.fillRect(QRect(QPoint(0, 0), l.deviceSize), style.background);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const TStrings &title = model.Title().Text();
    painter.setFont(fonts.title);
    painter.setPen(style.text);
    for (int i = 0; i < title.Count(); ++i)
        painter.drawText(
            QRectF(0, l.titleTop + i * l.titleLineHeight, l.deviceSize.width(), l.titleLineHeight),
            Qt::AlignHCenter | Qt::AlignTop, qText(title[i]));

    if (l.plot.isValid()) {
        const TBrush &wall = model.BackWall().Brush();
        if (wall.Style() == bsSolid)
            painter.fillRect(l.plot, toQColor(wall.Color()));

        // Lines of w device pixels: a line at pixel p covers p - w / 2 to p - w / 2 + w - 1,
        // as the painter lays a wide pen.
        const int w = l.lineWidth;
        painter.setPen(framePen(QColor(192, 192, 192), w, Qt::DotLine));
        for (double v : l.x.ticks) {
            const int px = l.x.devicePixel(v);
            if (w <= 1)
                painter.drawLine(px, l.plot.top(), px, l.plot.bottom());
            else
                painter.drawLine(QPointF(px, l.plot.top()), QPointF(px, l.plot.bottom() + 1));
        }
        for (double v : l.y.ticks) {
            const int py = l.y.devicePixel(v);
            if (w <= 1)
                painter.drawLine(l.plot.left(), py, l.plot.right(), py);
            else
                painter.drawLine(QPointF(l.plot.left(), py), QPointF(l.plot.right() + 1, py));
        }

        // The wall's frame runs just outside the plotting area, the axes along its left and
        // bottom sides, the ticks outwards.
        const QRect &p = l.plot;
        const QColor black(Qt::black);
        frameRect(painter, p.adjusted(-w, -w, w, w), w);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.setFont(fonts.label);
        const QFontMetricsF metrics(fonts.label, painter.device());
        const double labelHeight = l.labelHeight;
        for (double v : l.x.ticks) {
            const int px = l.x.devicePixel(v);
            painter.fillRect(QRect(px - w / 2, p.bottom() + 1, w, l.tickLength), black);
            const QString text = qText(AxisScale::labelText(v));
            const double w = metrics.horizontalAdvance(text);
            painter.drawText(
                QRectF(px - w, l.plot.bottom() + 1 + l.tickLength + l.gap, 2 * w, labelHeight),
                Qt::AlignHCenter | Qt::AlignTop, text);
        }
        for (double v : l.y.ticks) {
            const int py = l.y.devicePixel(v);
            painter.fillRect(QRect(p.left() - l.tickLength, py - w / 2, l.tickLength, w), black);
            const QString text = qText(AxisScale::labelText(v));
            const double right = l.plot.left() - 1 - l.tickLength - l.gap;
            painter.drawText(QRectF(0, py - labelHeight, right, 2 * labelHeight),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }

        const int first = model.firstPointSeries();
        for (int i = 0; i < first; ++i)
            if (const TChartShape *shape = model.Series(i)->asShape())
                paintShape(painter, l, *shape);
    }
    paintLegend(painter, model, l, style);
}

// The bytes of a picture of the chart (32 bits a pixel) of size.
std::size_t pictureBytes(QSize size)
{
    return size.isEmpty() ? 0 : std::size_t(size.width()) * std::size_t(size.height()) * 4;
}

// The points of series[begin .. end), point series with no shape between them, over painter
// (in the layout's device pixels) without a picture of the chart: through a band of the
// plotting area's rows at a time, as tall as a spare booking allows, which is drawn from every
// point anew. A band holds the rows its markers reach from either side too, so that it gets
// exactly the pixels the whole picture would. Where even a band of one row does not fit, or
// cannot be allocated, the points are left out.
void paintPointsInBands(QPainter &painter, const ChartLayout &l,
                        const std::vector<TChartSeries *> &series, int begin, int end)
{
    std::vector<const TPointSeries *> shown;
    for (int i = begin; i < end; ++i) {
        const TPointSeries *points = series[static_cast<std::size_t>(i)]->asPointSeries();
        if (points != nullptr && points->Pointer().Visible() && points->Count() > 0)
            shown.push_back(points);
    }
    const QRect &plot = l.plot;
    if (shown.empty() || !plot.isValid())
        return;
    const QRect wanted =
        painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() & plot : plot;
    if (wanted.isEmpty())
        return;

    // The band is as wide as the picture, so that points land on the same columns as there;
    // booked with the pixel cells a layer keeps for it, at their widest (4 bytes a pixel).
    constexpr std::size_t largestBand = std::size_t(256) << 20;
    // One row more than the rounded radius: a marker drawn with its coverage at a fractional
    // ratio may touch it.
    const int reach = std::max(0, l.markerRadius) + 1;
    const std::size_t rowBytes = 2 * pictureBytes(QSize(l.deviceSize.width(), 1));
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
            return;
    }
    bool cellsAllocated = true;
    for (int top = wanted.top(); top <= wanted.bottom() && cellsAllocated; top += rows) {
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
    }
    band = QImage();
    MemoryGuard::give(booked);
}

} // namespace

ChartRenderer::~ChartRenderer() { releasePictures(); }

void ChartRenderer::setStyle(const ChartStyle &style)
{
    if (style_ == style)
        return;
    style_ = style;
    valid_ = false;
}

void ChartRenderer::setTarget(QSizeF logicalSize, qreal pixelRatio)
{
    logicalSize_ = logicalSize;
    pixelRatio_ = pixelRatio;
}

QImage ChartRenderer::newImage(QSize deviceSize) const
{
    QImage image(deviceSize, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Fonts are given in points; at this resolution they come out as big as on the widget.
    const double dotsPerMeter = style_.logicalDpi * pixelRatio_ / 0.0254;
    image.setDotsPerMeterX(static_cast<int>(dotsPerMeter));
    image.setDotsPerMeterY(static_cast<int>(dotsPerMeter));
    return image;
}

bool ChartRenderer::holdPictures(QSize deviceSize)
{
    if (picturesBooked_ != 0 && frame_.size() == deviceSize)
        return true;
    releasePictures();
    const std::size_t bytes = 2 * pictureBytes(deviceSize);
    if (bytes == 0 || !MemoryGuard::takeSpare(bytes))
        return false;
    picturesBooked_ = bytes;
    frame_ = newImage(deviceSize);
    composite_ = newImage(deviceSize);
    if (frame_.isNull() || composite_.isNull()) {
        releasePictures();
        return false;
    }
    // Fresh pixels: the frame is painted anew.
    frameSerial_ = 0;
    return true;
}

void ChartRenderer::releasePictures()
{
    frame_ = QImage();
    composite_ = QImage();
    MemoryGuard::give(picturesBooked_);
    picturesBooked_ = 0;
}

QFont ChartRenderer::labelFont() const
{
    QFont f = style_.font;
    // A size in pixels is one in logical pixels: at another ratio it becomes the size in points
    // that comes out as many logical pixels at the style's resolution, which the picture's
    // resolution then scales.
    if (f.pixelSize() > 0 && pixelRatio_ != 1.0 && style_.logicalDpi > 0)
        f.setPointSizeF(f.pixelSize() * 72.0 / style_.logicalDpi);
    return f;
}

QFont ChartRenderer::titleFont() const
{
    QFont f = style_.font;
    const TFont &title = model_.Title().Font();
    if (!title.Name().empty())
        f.setFamily(qText(title.Name()));
    f.setPointSize(title.Size());
    return f;
}

bool ChartRenderer::layoutIsCurrent() const
{
    if (!valid_)
        return false;
    if (pixelRatio_ != layout_.pixelRatio ||
        (logicalSize_ * pixelRatio_).toSize() != layout_.deviceSize)
        return false;
    if (model_.BottomAxis().Automatic() || model_.LeftAxis().Automatic()) {
        const AxisRanges ranges = model_.axisRanges();
        if (ranges.xMinimum != layout_.x.minimum || ranges.xMaximum != layout_.x.maximum ||
            ranges.yMinimum != layout_.y.minimum || ranges.yMaximum != layout_.y.maximum)
            return false;
    }
    return true;
}

const ChartLayout &ChartRenderer::layout()
{
    if (layoutIsCurrent())
        return layout_;
    // Text is measured on an image like the one it will be painted on.
    const QImage probe = newImage(QSize(1, 1));
    layout_ = ChartLayout::compute(model_, (logicalSize_ * pixelRatio_).toSize(), pixelRatio_,
                                   QFontMetricsF(labelFont(), &probe),
                                   QFontMetricsF(titleFont(), &probe));
    valid_ = true;
    ++layoutSerial_;
    return layout_;
}

bool ChartRenderer::frameIsCurrent() const
{
    return layoutIsCurrent() && frameSerial_ == layoutSerial_ && !frame_.isNull();
}

PointsLayer *ChartRenderer::layerOf(const TChartSeries &series)
{
    const auto found = layers_.find(&series);
    return found != layers_.end() ? &found->second : nullptr;
}

void ChartRenderer::paintFrame()
{
    if (frame_.isNull())
        return;
    QPainter painter(&frame_);
    ::paintFrame(painter, model_, layout_, style_, {labelFont(), titleFont()});
}

void ChartRenderer::updatePicture(const TPointSeries *leaveNewPointsOf)
{
    layout();
    if (!holdPictures(layout_.deviceSize)) {
        // Painted without a picture until there is room for one; the points are drawn anew
        // then.
        layers_.clear();
        return;
    }
    const std::vector<TChartSeries *> &series = model_.allSeries();
    bool recompose = false;
    if (frameSerial_ != layoutSerial_ || frame_.isNull()) {
        paintFrame();
        frameSerial_ = layoutSerial_;
        const PixelMapping mapping = layout_.pixelMapping();
        for (const TChartSeries *s : series)
            if (const TPointSeries *points = s->asPointSeries())
                layers_[s].reset(layout_.plot, mapping, points->Pointer().Style(),
                                 ChartLayout::logicalMarkerRadius, layout_.pixelRatio);
        recompose = true;
    }
    if (frame_.isNull())
        return;
    if (composite_.size() != frame_.size())
        recompose = true;

    // Only the top series can draw its new points straight onto the picture; below another
    // series they mean putting the picture together again.
    const int first = model_.firstPointSeries();
    const int last = model_.SeriesCount() - 1;
    for (int i = first; i <= last && !recompose; ++i) {
        const TPointSeries *points = series[static_cast<std::size_t>(i)]->asPointSeries();
        if (points == nullptr || !points->Pointer().Visible())
            continue;
        const PointsLayer &layer = layers_[points];
        recompose = layer.needsReplay(*points) || (i != last && layer.hasNewPoints(*points));
    }

    if (!recompose) {
        if (last >= 0 && first <= last) {
            const TPointSeries *points = series[static_cast<std::size_t>(last)]->asPointSeries();
            if (points != nullptr && points->Pointer().Visible() && points != leaveNewPointsOf)
                layers_[points].addNewPoints(*points, composite_);
        }
        return;
    }

    // Into the picture's own memory, booked and made with the frame's size and format: a
    // fresh copy would be memory not booked, and fresh pages to fault in.
    std::memcpy(composite_.bits(), frame_.constBits(),
                static_cast<std::size_t>(frame_.sizeInBytes()));
    composite_.setDotsPerMeterX(frame_.dotsPerMeterX());
    composite_.setDotsPerMeterY(frame_.dotsPerMeterY());
    for (int i = first; i <= last; ++i) {
        const TChartSeries *s = series[static_cast<std::size_t>(i)];
        if (const TPointSeries *points = s->asPointSeries()) {
            if (points->Pointer().Visible())
                layers_[s].replay(*points, composite_);
        } else if (const TChartShape *shape = s->asShape()) {
            if (layout_.plot.isValid()) {
                QPainter painter(&composite_);
                paintShape(painter, layout_, *shape);
            }
        }
    }
}

void ChartRenderer::render(const ChartModel &model, const ChartStyle &style, QPainter &painter,
                           QSizeF logicalSize, qreal pixelRatio, const RenderOptions &options)
{
    if (!(pixelRatio > 0.0) || !std::isfinite(pixelRatio))
        pixelRatio = 1.0;
    ChartRenderer renderer(model);
    renderer.setStyle(style);
    renderer.setTarget(logicalSize, pixelRatio);
    const QRectF target(QPointF(0, 0), logicalSize);
    if (!options.frameAsVectors) {
        renderer.updatePicture();
        const QImage &picture = renderer.picture();
        if (!picture.isNull()) {
            painter.drawImage(target, picture, QRectF(picture.rect()));
            return;
        }
        // No room for the picture: everything as painter calls, the points a band at a time.
    }

    const ChartLayout &l = renderer.layout();
    painter.save();
    // In the layout's device pixels from here on.
    painter.scale(logicalSize.width() / std::max(1, l.deviceSize.width()),
                  logicalSize.height() / std::max(1, l.deviceSize.height()));
    // Fonts in points come out as big, in those pixels, as on the layout's picture.
    const qreal deviceDpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 0;
    const qreal fontScale = deviceDpi > 0 ? style.logicalDpi * pixelRatio / deviceDpi : 1.0;
    auto scaled = [fontScale](QFont font) {
        // Fonts in pixels are as big in the layout's pixels already.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * fontScale);
        return font;
    };
    ::paintFrame(painter, model, l, style,
                 {scaled(renderer.labelFont()), scaled(renderer.titleFont())});

    // The points of each run of point series as pictures at the output's resolution; shapes
    // above them as painter calls between.
    const std::vector<TChartSeries *> &series = model.allSeries();
    int run = model.firstPointSeries();
    for (int i = run; i < model.SeriesCount() && l.plot.isValid(); ++i) {
        if (const TChartShape *shape = series[static_cast<std::size_t>(i)]->asShape()) {
            paintPointsInBands(painter, l, series, run, i);
            paintShape(painter, l, *shape);
            run = i + 1;
        }
    }
    if (l.plot.isValid())
        paintPointsInBands(painter, l, series, run, model.SeriesCount());
    painter.restore();
}
