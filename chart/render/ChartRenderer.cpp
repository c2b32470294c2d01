#include "render/ChartRenderer.h"

#include "model/TPointSeries.h"
#include "render/ChartColour.h"
#include "render/PainterCanvas.h"
#include "render/PointBands.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void ChartRenderer::setStyle(const ChartStyle &style)
{
    if (style_ == style)
        return;
    style_ = style;
    valid_ = false;
}

void ChartRenderer::setTarget(QSizeF logicalSize, qreal pixelRatio, QSize deviceSize)
{
    logicalSize_ = logicalSize;
    pixelRatio_ = pixelRatio;
    deviceSize_ = deviceSize;
}

QSize ChartRenderer::targetDeviceSize() const
{
    return deviceSize_.isValid() ? deviceSize_ : (logicalSize_ * pixelRatio_).toSize();
}

double ChartRenderer::dotsPerMeter() const
{
    // Fonts are given in points; at this resolution they come out as big as on the widget.
    return style_.logicalDpi * pixelRatio_ / 0.0254;
}

QImage ChartRenderer::newImage(QSize deviceSize) const
{
    return PictureCache::newImage(deviceSize, dotsPerMeter());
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
        f.setFamily(QString::fromStdString(title.Name()));
    f.setPointSize(title.Size());
    return f;
}

bool ChartRenderer::layoutIsCurrent() const
{
    if (!valid_)
        return false;
    if (pixelRatio_ != layout_.pixelRatio || targetDeviceSize() != layout_.deviceSize)
        return false;
    if (model_.BottomAxis().Automatic() || model_.LeftAxis().Automatic()) {
        const DataExtent ranges = model_.axisRanges();
        if (ranges.minX != layout_.x.minimum || ranges.maxX != layout_.x.maximum ||
            ranges.minY != layout_.y.minimum || ranges.maxY != layout_.y.maximum)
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
    layout_ = ChartLayout::compute(model_, targetDeviceSize(), pixelRatio_,
                                   QFontMetricsF(labelFont(), &probe),
                                   QFontMetricsF(titleFont(), &probe));
    valid_ = true;
    ++layoutSerial_;
    return layout_;
}

bool ChartRenderer::frameIsCurrent() const
{
    return layoutIsCurrent() && frameSerial_ == layoutSerial_ && !pictures_.frame().isNull();
}

PointsLayer *ChartRenderer::layerOf(const TChartSeries &series)
{
    const auto found = layers_.find(&series);
    return found != layers_.end() ? &found->second : nullptr;
}

FrameFonts ChartRenderer::frameFonts() const { return {labelFont(), titleFont()}; }

ChartRenderer::Revisions ChartRenderer::revisionsOf(std::size_t count) const
{
    const std::vector<TChartSeries *> &series = model_.allSeries();
    Revisions revisions;
    revisions.reserve(count);
    for (std::size_t i = 0; i < count && i < series.size(); ++i)
        revisions.push_back({series[i], series[i]->revision(), series[i]->valueCount()});
    return revisions;
}

std::size_t ChartRenderer::unchangedSince(const Revisions &seen) const
{
    const std::vector<TChartSeries *> &series = model_.allSeries();
    std::size_t i = 0;
    while (i < seen.size() && i < series.size() && seen[i].series == series[i] &&
           seen[i].revision == series[i]->revision())
        ++i;
    return i;
}

namespace {

// What lies behind the plot: its wall where that is solid, else the chart's background.
QColor plotBackground(const ChartModel &model, const ChartStyle &style)
{
    const TBrush &wall = model.BackWall().Brush();
    return wall.Style() == bsSolid ? toQColor(wall.Color()) : style.background;
}

} // namespace

void ChartRenderer::paintFrameSeries(QImage &image, int from, int to) const
{
    if (from >= to || !layout_.plot.isValid())
        return;
    QPainter painter(&image);
    // As the frame's background leaves its painter.
    painter.setRenderHint(QPainter::TextAntialiasing);
    PainterCanvas canvas(painter, layout_, labelFont(), style_.text);
    canvas.setTextBackground(plotBackground(model_, style_));
    FramePainter::paintSeries(canvas, model_, from, to);
}

void ChartRenderer::paintFrame(int inFrame)
{
    QImage &frame = pictures_.frame();
    const FrameFonts fonts = frameFonts();
    {
        QPainter painter(&frame);
        FramePainter::paintBackground(painter, model_, layout_, style_, fonts);
    }
    paintFrameSeries(frame, 0, inFrame);
    inFrame_ = revisionsOf(static_cast<std::size_t>(inFrame));
    legendInFrame_ = inFrame == model_.firstPointSeries();
    if (legendInFrame_)
        paintLegend(frame);
}

void ChartRenderer::updatePicture(const TPointSeries *leaveNewPointsOf)
{
    layout();
    const PictureCache::Held held = pictures_.hold(layout_.deviceSize, dotsPerMeter());
    if (held == PictureCache::Held::none) {
        // Painted without a picture until there is room for one; the points are drawn anew
        // then.
        layers_.clear();
        return;
    }
    if (held == PictureCache::Held::fresh)
        // Fresh pixels: the frame is painted anew.
        frameSerial_ = 0;
    QImage &frame = pictures_.frame();
    QImage &composite = pictures_.composite();
    const std::vector<TChartSeries *> &series = model_.allSeries();
    const int first = model_.firstPointSeries();
    const int last = model_.SeriesCount() - 1;
    // The series below the first point series that stayed as they were when the picture was
    // last put together: the frame may keep them.
    const int steady = std::min(first, static_cast<int>(unchangedSince(composed_)));
    bool recompose = false;
    if (frameSerial_ != layoutSerial_ || frame.isNull()) {
        paintFrame(steady);
        frameSerial_ = layoutSerial_;
        const PixelMapping mapping = layout_.pixelMapping();
        for (const TChartSeries *s : series)
            if (const TPointSeries *points = s->asPointSeries())
                layers_[s].reset(layout_.plot, mapping, points->Pointer().Style(),
                                 ChartLayout::logicalMarkerRadius, layout_.pixelRatio);
        recompose = true;
    } else if (unchangedSince(inFrame_) < inFrame_.size()) {
        // A series kept in the frame changed: the frame is painted again up to it.
        paintFrame(steady);
        recompose = true;
    } else if (unchangedSince(composed_) < series.size() || composed_.size() != series.size()) {
        // A series above the frame's changed. Those that did not, from the frame's up, join it,
        // so that the next repaint paints them no more.
        const int from = static_cast<int>(inFrame_.size());
        if (steady > from) {
            paintFrameSeries(frame, from, steady);
            inFrame_ = revisionsOf(static_cast<std::size_t>(steady));
        }
        if (!legendInFrame_ && steady == first) {
            paintLegend(frame);
            legendInFrame_ = true;
        }
        // The picture still holds what joined the frame, as it was: where only a line grew,
        // it is painted again where it grew.
        if (paintAppendedOnly())
            return;
        recompose = true;
    }
    if (frame.isNull())
        return;
    if (composite.size() != frame.size())
        recompose = true;

    // Only the top series can draw its new points straight onto the picture; below another
    // series they mean putting the picture together again.
    for (int i = first; i <= last && !recompose; ++i) {
        const TPointSeries *points = series[static_cast<std::size_t>(i)]->asPointSeries();
        if (points == nullptr || !points->drawsPoints())
            continue;
        const PointsLayer &layer = layers_[points];
        recompose = layer.needsReplay(*points) || (i != last && layer.hasNewPoints(*points));
    }

    if (!recompose) {
        if (last >= 0 && first <= last) {
            const TPointSeries *points = series[static_cast<std::size_t>(last)]->asPointSeries();
            if (points != nullptr && points->drawsPoints() && points != leaveNewPointsOf)
                layers_[points].addNewPoints(*points, composite);
        }
        return;
    }

    // Into the picture's own memory, booked and made with the frame's size and format: a
    // fresh copy would be memory not booked, and fresh pages to fault in.
    std::memcpy(composite.bits(), frame.constBits(), static_cast<std::size_t>(frame.sizeInBytes()));
    composite.setDotsPerMeterX(frame.dotsPerMeterX());
    composite.setDotsPerMeterY(frame.dotsPerMeterY());
    // The frame's series that it does not keep, and the legend above them.
    paintFrameSeries(composite, static_cast<int>(inFrame_.size()), first);
    if (!legendInFrame_)
        paintLegend(composite);
    for (int i = first; i <= last; ++i) {
        const TChartSeries *s = series[static_cast<std::size_t>(i)];
        if (const TPointSeries *points = s->asPointSeries()) {
            if (points->drawsPoints())
                layers_[s].replay(*points, composite);
        } else if (s->Visible() && layout_.plot.isValid()) {
            QPainter painter(&composite);
            PainterCanvas canvas(painter, layout_, labelFont(), style_.text);
            canvas.setTextBackground(plotBackground(model_, style_));
            s->paint(canvas);
        }
    }
    composed_ = revisionsOf(series.size());
}

void ChartRenderer::paintLegend(QImage &image) const
{
    QPainter painter(&image);
    FramePainter::paintLegend(painter, model_, layout_, style_, frameFonts());
}

bool ChartRenderer::paintAppendedOnly()
{
    const std::vector<TChartSeries *> &series = model_.allSeries();
    const std::size_t count = series.size();
    if (model_.firstPointSeries() != model_.SeriesCount() || composed_.size() != count ||
        !layout_.plot.isValid())
        return false;
    std::size_t changed = count;
    for (std::size_t i = 0; i < count; ++i) {
        if (composed_[i].series != series[i])
            return false;
        if (composed_[i].revision == series[i]->revision())
            continue;
        if (changed != count)
            return false;
        changed = i;
    }
    if (changed == count || changed < inFrame_.size())
        return false;
    const TChartSeries &grown = *series[changed];
    if (!grown.Visible() || !grown.onlyAppendedSince(composed_[changed].revision))
        return false;
    QImage &frame = pictures_.frame();
    QImage &composite = pictures_.composite();
    CanvasRect reach;
    {
        QPainter probe(&composite);
        const PainterCanvas canvas(probe, layout_, labelFont(), style_.text);
        if (!grown.appendedArea(canvas, composed_[changed].values, reach))
            return false;
    }
    const QRect area = QRect(QPoint(static_cast<int>(std::floor(std::max(reach.left, -1e9))),
                                    static_cast<int>(std::floor(std::max(reach.top, -1e9)))),
                             QPoint(static_cast<int>(std::ceil(std::min(reach.right, 1e9))),
                                    static_cast<int>(std::ceil(std::min(reach.bottom, 1e9))))) &
        layout_.plot & composite.rect();
    if (!area.isEmpty()) {
        // The frame's pixels there, then everything above them as a whole repaint paints it,
        // clipped to the area.
        const auto offset = static_cast<std::size_t>(area.left()) * sizeof(QRgb);
        const auto bytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(composite.scanLine(y) + offset, frame.constScanLine(y) + offset, bytes);
        QPainter painter(&composite);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PainterCanvas canvas(painter, layout_, labelFont(), style_.text, area);
        canvas.setTextBackground(plotBackground(model_, style_));
        const CanvasRect within{double(area.left()), double(area.top()), double(area.right()),
                                double(area.bottom())};
        for (std::size_t i = inFrame_.size(); i < count; ++i) {
            const TChartSeries &s = *series[i];
            if (!s.Visible())
                continue;
            if (i == changed)
                s.paintWithin(canvas, within);
            else
                s.paint(canvas);
        }
        if (!legendInFrame_ && layout_.legend.intersects(area)) {
            painter.setClipRect(area);
            FramePainter::paintLegend(painter, model_, layout_, style_, frameFonts());
        }
    }
    composed_ = revisionsOf(count);
    return true;
}

void ChartRenderer::render(const ChartModel &model, const ChartStyle &style, QPainter &painter,
                           QSizeF logicalSize, qreal pixelRatio, const RenderOptions &options,
                           const RenderProgress &progress)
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
    FramePainter::paint(painter, model, l, style,
                        {scaled(renderer.labelFont()), scaled(renderer.titleFont())});

    // The points of each run of point series as pictures at the output's resolution; the
    // other series above them as painter calls between.
    const std::vector<TChartSeries *> &series = model.allSeries();
    const QFont labelFont = scaled(renderer.labelFont());
    int run = model.firstPointSeries();
    for (int i = run; i < model.SeriesCount() && l.plot.isValid(); ++i) {
        const TChartSeries *s = series[static_cast<std::size_t>(i)];
        if (s->asPointSeries() == nullptr) {
            if (!PointBands::paint(painter, l, series, run, i, progress)) {
                painter.restore();
                return;
            }
            if (s->Visible()) {
                PainterCanvas canvas(painter, l, labelFont, style.text);
                canvas.setTextBackground(plotBackground(model, style));
                s->paint(canvas);
            }
            run = i + 1;
        }
    }
    if (l.plot.isValid())
        PointBands::paint(painter, l, series, run, model.SeriesCount(), progress);
    painter.restore();
}

int ChartRenderer::pointPixelsIn(const QRect &area) const
{
    const QImage &frame = pictures_.frame();
    const QImage &composite = pictures_.composite();
    if (frame.isNull() || composite.size() != frame.size())
        return 0;
    const QRect inside = area & frame.rect();
    int covered = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *under = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        const auto *over = reinterpret_cast<const QRgb *>(composite.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            covered += under[x] != over[x];
    }
    return covered;
}
