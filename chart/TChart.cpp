#include "TChart.h"

#include "Exception.h"
#include "model/TChartSeries.h"
#include "model/TPointSeries.h"
#include "render/ChartColour.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

TChart::TChart(QWidget *parent)
    : QWidget(parent),
      model_([this] { modelChanged(); },
             [this](const TChartAxis &axis, double value) { return CalcPosValue(axis, value); }),
      renderer_(model_),
      live_(*this, model_, renderer_, [this] { syncRenderer(); })
{
    // paintEvent covers every pixel, with the kept picture or, without one, directly.
    setAttribute(Qt::WA_OpaquePaintEvent);
    dataRepaint_.setSingleShot(true);
    // A change of settings laid the chart out anew when it came; data needs only the repaint.
    connect(&dataRepaint_, &QTimer::timeout, this, [this] { update(); });
}

TChart::~TChart()
{
    live_.stop();
    model_.deleteAllSeries();
}

ChartStyle TChart::chartStyle() const
{
    return {font(), palette().color(QPalette::Window), palette().color(QPalette::WindowText),
            static_cast<qreal>(logicalDpiX())};
}

namespace {

// The device pixel whose centre a coordinate's pixel edge rounds to, as the raster engine
// fills and clips.
int devicePixel(qreal coordinate) { return static_cast<int>(std::floor(coordinate + 0.5)); }

} // namespace

QSize TChart::deviceSizeInWindow() const
{
    const qreal ratio = devicePixelRatioF();
    const QPointF corner = QPointF(mapTo(window(), QPoint(0, 0))) * ratio;
    return {devicePixel(corner.x() + width() * ratio) - devicePixel(corner.x()),
            devicePixel(corner.y() + height() * ratio) - devicePixel(corner.y())};
}

void TChart::syncRenderer() const
{
    renderer_.setStyle(chartStyle());
    renderer_.setTarget(layoutSize(), devicePixelRatioF() * scale_, deviceSizeInWindow());
}

QImage TChart::shownPicture()
{
    // Taken complete, as a grab is; a copy, since the drawing thread may write into the kept
    // picture once the lock is let go.
    const auto lock = live_.beginPaint(false);
    const QImage &picture = renderer_.picture();
    if (!picture.isNull())
        return picture.copy();
    QImage image(deviceSizeInWindow(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&image);
    RenderOptions direct;
    direct.frameAsVectors = true;
    painter.scale(scale_, scale_);
    ChartRenderer::render(model_, chartStyle(), painter, layoutSize(), devicePixelRatioF() * scale_,
                          direct);
    return image;
}

const ChartLayout &TChart::currentLayout() const
{
    syncRenderer();
    return renderer_.layout();
}

int TChart::seriesAdded(TChartSeries &series) { return model_.seriesAdded(series); }

void TChart::seriesRemoved(TChartSeries &series)
{
    live_.seriesRemoved(series);
    model_.seriesRemoved(series);
}

void TChart::seriesChanged(const TChartSeries &series) { model_.seriesChanged(series); }

void TChart::seriesDataAppended(const TChartSeries &) { scheduleRepaint(); }

void TChart::seriesDataReplaced(const TChartSeries &)
{
    if (pacedRepaint_)
        scheduleRepaint();
    else
        update();
}

void TChart::scheduleRepaint()
{
    // At the screen's pace, but never painting for more than its share of the time: a repaint
    // of much data may cost more than a frame, and the values would then wait on the painting.
    if (!dataRepaint_.isActive())
        dataRepaint_.start(std::max<qint64>(live_.repaintInterval(),
                                            (100 - paintShare_) * lastPaintNanoseconds_ /
                                                paintShare_ / 1'000'000));
}

void TChart::modelChanged()
{
    if (!pacedRepaint_) {
        settingsChanged();
        return;
    }
    // Laid out anew when asked where things are; painted at the pace of appended data.
    renderer_.invalidate();
    scheduleRepaint();
}

void TChart::setPacedRepaint(bool paced) { pacedRepaint_ = paced; }

void TChart::setPaintShare(int percent)
{
    if (percent < 1 || percent > 100)
        throw Exception("A chart's share of the time for painting must be from 1 to 100 %, not " +
                        std::to_string(percent));
    paintShare_ = percent;
}

void TChart::pointsAppended(const TPointSeries &) { live_.pointsAppended(); }

void TChart::pointsChanging(const TPointSeries &series) { live_.pointsChanging(series); }

void TChart::pointsCleared(const TPointSeries &)
{
    // A cleared series may take the automatic axes' range with it.
    if (BottomAxis().Automatic() || LeftAxis().Automatic())
        renderer_.invalidate();
    // Through the repaint timer like new points: a run clears and refills at once.
    live_.pointsAppended();
}

void TChart::settingsChanged()
{
    renderer_.invalidate();
    update();
}

void TChart::setScale(qreal scale)
{
    if (!(scale >= 0.25 && scale <= 8))
        throw Exception("A chart's scale must be from 0.25 to 8, not " + std::to_string(scale));
    if (scale == scale_)
        return;
    scale_ = scale;
    settingsChanged();
}

QRect TChart::ChartRect() const { return currentLayout().logicalPlot(devicePixelRatioF()); }

int TChart::CalcPosValue(const TChartAxis &axis, double value) const
{
    return currentLayout().logicalPosition(axis.Horizontal(), value, devicePixelRatioF());
}

double TChart::axisMinimum(const TChartAxis &axis) const
{
    const ChartLayout &layout = currentLayout();
    return axis.Horizontal() ? layout.x.minimum : layout.y.minimum;
}

double TChart::axisMaximum(const TChartAxis &axis) const
{
    const ChartLayout &layout = currentLayout();
    return axis.Horizontal() ? layout.x.maximum : layout.y.maximum;
}

bool TChart::paintsOnScreen() const
{
    // The window's backing store is what reaches the screen; a grab or a render elsewhere
    // paints on some other device.
    if (sharedPainter() != nullptr)
        return false;
    const QPaintDevice *target = redirected(nullptr);
    if (target == nullptr)
        return true;
    QBackingStore *store = window()->backingStore();
    return store != nullptr && target == store->paintDevice();
}

void TChart::paintEvent(QPaintEvent *event)
{
    QElapsedTimer timer;
    timer.start();
    const PaintTimer measure{timer, lastPaintNanoseconds_};
    const auto lock = live_.beginPaint(paintsOnScreen());
    const QRect area = event->rect() & rect();
    QPainter painter(this);
    paintPicture(painter, area);
    if (hasFocus() && paintsOnScreen())
        paintFocusFrame(painter);
}

void TChart::paintPicture(QPainter &painter, const QRect &area)
{
    const QImage &picture = renderer_.picture();
    if (picture.isNull()) {
        // No memory for the picture: the chart is painted straight onto the widget, every
        // point each time, as long as there is none.
        painter.setClipRect(area);
        RenderOptions direct;
        direct.frameAsVectors = true;
        painter.scale(scale_, scale_);
        ChartRenderer::render(model_, chartStyle(), painter, layoutSize(),
                              devicePixelRatioF() * scale_, direct);
        return;
    }
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        // Turned or sheared (a render elsewhere): the picture scaled onto the widget's area.
        const double sx = picture.width() / static_cast<double>(std::max(1, width()));
        const double sy = picture.height() / static_cast<double>(std::max(1, height()));
        painter.drawImage(
            QRectF(area), picture,
            QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
        return;
    }
    // The picture holds the device pixels the widget covers, one for one, from the pixel its
    // corner rounds to. Mapped onto the widget's rectangle instead, a fractional ratio that puts
    // the corner between pixels would shift the picture by a row or draw one twice.
    const QPointF corner = toDevice.map(QPointF(0, 0));
    const QPoint origin(devicePixel(corner.x()), devicePixel(corner.y()));
    const QPointF from = toDevice.map(QPointF(area.topLeft()));
    const QPointF to = toDevice.map(QPointF(area.x() + area.width(), area.y() + area.height()));
    const QRect source = QRect(QPoint(devicePixel(from.x()), devicePixel(from.y())),
                               QPoint(devicePixel(to.x()) - 1, devicePixel(to.y()) - 1))
                             .translated(-origin);
    const QRect shown = source & picture.rect();
    // Where a device of another size than the screen's has more pixels (a grab at the widget's
    // size times the ratio), the background.
    if (shown != source)
        painter.fillRect(area, palette().color(QPalette::Window));
    if (shown.isEmpty())
        return;
    painter.drawImage(toDevice.inverted().mapRect(QRectF(shown.translated(origin))), picture,
                      QRectF(shown));
    if (!marked_.empty() && paintsOnScreen())
        paintMarks(painter);
    if (!overlay_.isEmpty() && paintsOnScreen())
        paintOverlay(painter);
}

void TChart::setOverlayText(const QString &text)
{
    if (text == overlay_)
        return;
    overlay_ = text;
    if (overlay_.isEmpty()) {
        update(overlayRect_);
        overlayRect_ = QRect();
        return;
    }
    update();
}

void TChart::paintOverlay(QPainter &painter)
{
    const ChartLayout &layout = currentLayout();
    const qreal ratio = devicePixelRatioF();
    const QRect plot = layout.logicalPlot(ratio);
    if (plot.isEmpty())
        return;
    QFont text = font();
    if (text.pointSizeF() > 0)
        text.setPointSizeF(text.pointSizeF() * scale_);
    else
        text.setPixelSize(std::max(1, static_cast<int>(std::lround(text.pixelSize() * scale_))));
    const QFontMetrics metrics(text, this);
    const int padding = static_cast<int>(std::lround(4 * scale_));
    const QSize box = metrics.size(0, overlay_).grownBy({padding, padding, padding, padding});
    const int gap = static_cast<int>(std::lround(3 * scale_));
    const auto cornerRect = [&](int corner) {
        const int x = corner % 2 == 0 ? plot.left() + gap : plot.right() - gap - box.width();
        const int y = corner < 2 ? plot.top() + gap : plot.bottom() - gap - box.height();
        return QRect(QPoint(x, y), box);
    };
    // The corner whose points would be hidden fewest; the one in use kept unless another hides
    // clearly fewer, so that the text does not jump about while points arrive.
    const auto covered = [&](int corner) {
        const QRectF logical(cornerRect(corner));
        return renderer_.pointPixelsIn(
            QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect());
    };
    int best = overlayCorner_;
    int fewest = covered(best);
    for (int corner = 0; corner < 4; ++corner) {
        const int count = covered(corner);
        if (count * 5 < fewest * 4) {
            best = corner;
            fewest = count;
        }
    }
    const QRect at = cornerRect(best);
    if (at != overlayRect_) {
        // Moved: where it stood is painted again without it, where it goes with it whole.
        update(overlayRect_);
        update(at);
    }
    overlayCorner_ = best;
    overlayRect_ = at;
    painter.save();
    QColor panel = palette().color(QPalette::Window);
    panel.setAlpha(225);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.setBrush(panel);
    painter.drawRect(QRectF(at).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(text);
    painter.drawText(at.adjusted(padding, padding, -padding, -padding),
                     Qt::AlignLeft | Qt::AlignTop, overlay_);
    painter.restore();
}

void TChart::paintFocusFrame(QPainter &painter) const
{
    // Two pixels along the edge in the palette's highlight, or in its text where the highlight
    // stands out less than 3:1 from the background; on the screen only, never in a picture.
    const QColor ground = palette().color(QPalette::Window);
    QColor colour = palette().color(QPalette::Highlight);
    if (contrastRatio(colour, ground) < 3.0)
        colour = palette().color(QPalette::WindowText);
    painter.save();
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.restore();
}

void TChart::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TChart::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TChart::setMarkedValues(std::vector<QPointF> values)
{
    if (values.empty() && marked_.empty())
        return;
    marked_ = std::move(values);
    update();
}

void TChart::paintMarks(QPainter &painter) const
{
    const ChartLayout &layout = currentLayout();
    if (layout.plot.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRectF(layout.logicalPlot(ratio)));
    painter.setBrush(Qt::NoBrush);
    // The newest is ringed widest; the older ones less, as they fade from the eye.
    const qreal widest = 4.0 * ChartLayout::logicalMarkerRadius * scale_;
    for (std::size_t i = 0; i < marked_.size(); ++i) {
        const QPointF &value = marked_[i];
        if (!layout.x.shows(value.x()) || !layout.y.shows(value.y()))
            continue;
        const QPointF at((layout.x.devicePixel(value.x()) + 0.5) / ratio,
                         (layout.y.devicePixel(value.y()) + 0.5) / ratio);
        const qreal age = static_cast<qreal>(marked_.size() - 1 - i);
        const qreal radius =
            std::max(widest - age * scale_, 1.5 * ChartLayout::logicalMarkerRadius * scale_);
        painter.setPen(QPen(palette().color(QPalette::WindowText),
                            (i + 1 == marked_.size() ? 2.0 : 1.0) * scale_));
        painter.drawEllipse(at, radius, radius);
    }
    painter.restore();
}

void TChart::resizeEvent(QResizeEvent *event)
{
    renderer_.invalidate();
    QWidget::resizeEvent(event);
}

void TChart::moveEvent(QMoveEvent *event)
{
    // At a fractional ratio the pixels the widget covers depend on where it sits.
    update();
    QWidget::moveEvent(event);
}

void TChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        settingsChanged();
    QWidget::changeEvent(event);
}

bool TChart::event(QEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    const bool ratioChange = event->type() == QEvent::DevicePixelRatioChange;
#else
    const bool ratioChange = false;
#endif
    if (ratioChange || event->type() == QEvent::ScreenChangeInternal)
        settingsChanged();
    return QWidget::event(event);
}
