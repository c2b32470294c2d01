#include "TChart.h"

#include "AxisScale.h"
#include "ChartColour.h"
#include "Exception.h"
#include "TChartShape.h"
#include "TPointSeries.h"

#include <QBackingStore>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Far-away corners are held to this many pixels, which a painter can still draw.
constexpr double pixelLimit = 1e5;

double clampPixel(double v) { return std::clamp(v, -pixelLimit, pixelLimit); }

// A usable range: ordered, and not empty.
void normaliseRange(double &minimum, double &maximum)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    if (!(maximum - minimum > 0.0) || !std::isfinite(maximum - minimum)) {
        const double centre = std::isfinite(minimum) ? minimum : 0.0;
        const double half = centre != 0.0 ? std::fabs(centre) * 0.1 : 1.0;
        minimum = centre - half;
        maximum = centre + half;
    }
}

QString qText(const std::string &text) { return QString::fromStdString(text); }

} // namespace

int TChart::devicePixel(const AxisLayout &axis, double value)
{
    return static_cast<int>(std::floor(clampPixel(value * axis.scale + axis.offset)));
}

TChart::TChart(QWidget *parent)
    : QWidget(parent),
      title_([this] { settingsChanged(); }),
      legend_([this] { settingsChanged(); }),
      backWall_([this] { settingsChanged(); }),
      bottomAxis_([this] { settingsChanged(); }, *this, true),
      leftAxis_([this] { settingsChanged(); }, *this, false)
{
    // paintEvent covers every pixel with the cached picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&liveTimer_, &QTimer::timeout, this, &TChart::liveTick);
    publishTimer_.setTimerType(Qt::PreciseTimer);
    publishTimer_.setInterval(1);
    connect(&publishTimer_, &QTimer::timeout, this, &TChart::publishPoints);
}

TChart::~TChart()
{
    ahead_.stop();
    publishTimer_.stop();
    liveTimer_.stop();
    std::vector<TChartSeries *> owned;
    owned.swap(series_);
    for (TChartSeries *series : owned) {
        series->parent_ = nullptr;
        delete series;
    }
}

void TChart::SetView3D(bool v)
{
    if (assignIfChanged(view3D_, v))
        settingsChanged();
}

TChartSeries *TChart::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        throw Exception("Series index " + std::to_string(index) + " out of range (" +
                        std::to_string(SeriesCount()) + " series)");
    return series_[static_cast<std::size_t>(index)];
}

void TChart::addSeries(TChartSeries *series)
{
    series_.push_back(series);
    settingsChanged();
}

void TChart::removeSeries(TChartSeries *series)
{
    series_.erase(std::remove(series_.begin(), series_.end(), series), series_.end());
    {
        const auto lock = ahead_.hold();
        if (aheadSeries_ == series)
            stopDrawingAhead(lock);
        layers_.erase(series);
    }
    countsAtTick_.erase(series);
    settingsChanged();
}

void TChart::settingsChanged()
{
    layout_.valid = false;
    update();
}

void TChart::pointsCleared()
{
    // A cleared series may take the automatic axes' range with it.
    if (bottomAxis_.Automatic() || leftAxis_.Automatic())
        layout_.valid = false;
    // Through the repaint timer like new points: a run clears and refills at once.
    pointsArriving();
}

int TChart::LiveRepaintInterval() const
{
    const QScreen *display = screen();
    double hz = display != nullptr ? display->refreshRate() : 60.0;
    if (!(hz > 0.0))
        hz = 60.0;
    const int interval = static_cast<int>(std::ceil(1000.0 / std::min(hz, 60.0)));
    return std::clamp(interval, 17, 50);
}

void TChart::pointsArriving()
{
    if (!liveTimer_.isActive())
        liveTimer_.start(LiveRepaintInterval());
    // The drawer starts with the first points rather than with the first repaint, which
    // comes a frame later.
    if (isVisible()) {
        const auto lock = ahead_.hold();
        if (aheadSeries_ == nullptr) {
            updatePicture(false);
            armDrawingAhead(lock);
        }
    }
}

void TChart::storedPointsChanging(const TPointSeries &series)
{
    const auto lock = ahead_.hold();
    if (aheadSeries_ == &series)
        stopDrawingAhead(lock);
}

void TChart::stopDrawingAhead(const DrawingAhead::Lock &held)
{
    ahead_.disarm(held);
    aheadSeries_ = nullptr;
    aheadLayer_ = nullptr;
    publishTimer_.stop();
}

void TChart::armDrawingAhead(const DrawingAhead::Lock &held)
{
    // Only the top series draws straight onto the picture, and only while points arrive.
    const auto *points = !liveTimer_.isActive() || series_.empty() || composite_.isNull()
        ? nullptr
        : dynamic_cast<const TPointSeries *>(series_.back());
    const auto layer = points != nullptr ? layers_.find(points) : layers_.end();
    if (layer == layers_.end() || !points->Pointer().Visible() ||
        layer->second.needsReplay(*points)) {
        stopDrawingAhead(held);
        return;
    }
    layer->second.learnAttributes(*points);
    // Armed again at every paint: the picture's memory may have moved.
    if (!ahead_.arm(held, layer->second, points->StoredPoints(),
                    reinterpret_cast<QRgb *>(composite_.bits()),
                    composite_.bytesPerLine() / qsizetype(sizeof(QRgb)))) {
        stopDrawingAhead(held);
        return;
    }
    aheadSeries_ = points;
    aheadLayer_ = &layer->second;
    ahead_.publish(points->Count());
    if (!publishTimer_.isActive())
        publishTimer_.start();
}

void TChart::publishPoints()
{
    if (aheadSeries_ == nullptr)
        return;
    // Points with a colour new to the drawer wait for it to learn the colour. Only this
    // thread changes the layer's colours, so it may look at them without the lock.
    if (aheadSeries_->AttributeCount() != aheadLayer_->knownAttributes()) {
        const auto lock = ahead_.hold();
        aheadLayer_->learnAttributes(*aheadSeries_);
    }
    ahead_.publish(aheadSeries_->Count());
}

void TChart::liveTick()
{
    const auto lock = ahead_.hold();
    bool arriving = false;
    // Points that only a repaint draws, and points the drawer is drawing.
    bool leftToRepaint = false;
    bool drawing = false;
    // What the points drawn since the last tick changed, in device pixels.
    QRect changed;
    for (TChartSeries *series : series_) {
        const auto *points = dynamic_cast<const TPointSeries *>(series);
        if (points == nullptr)
            continue;
        int &seen = countsAtTick_[series];
        if (points->Count() != seen)
            arriving = true;
        seen = points->Count();
        if (!points->Pointer().Visible())
            continue;
        const auto layer = layers_.find(series);
        if (layer == layers_.end()) {
            leftToRepaint = true;
            continue;
        }
        changed |= layer->second.takeChangedArea();
        if (!layer->second.isUpToDate(*points)) {
            if (aheadSeries_ == points)
                drawing = true;
            else
                leftToRepaint = true;
        }
    }
    if ((arriving || leftToRepaint || drawing || !changed.isEmpty()) && isVisible()) {
        // While points arrive, the repaint may leave the newest to the drawer; what it draws
        // shows with the next tick.
        liveRepaint_ = arriving;
        if (leftToRepaint)
            update(liveArea(layout_.plot));
        else if (!changed.isEmpty())
            update(liveArea(changed));
        return;
    }
    // Points stopped arriving (or nobody can see them): stop until the next one comes.
    liveTimer_.stop();
    stopDrawingAhead(lock);
    for (TChartSeries *series : series_)
        if (auto *points = dynamic_cast<TPointSeries *>(series))
            points->liveSignalled_ = false;
}

void TChart::axisRanges(double &xMin, double &xMax, double &yMin, double &yMax) const
{
    xMin = bottomAxis_.Minimum();
    xMax = bottomAxis_.Maximum();
    yMin = leftAxis_.Minimum();
    yMax = leftAxis_.Maximum();
    if (bottomAxis_.Automatic() || leftAxis_.Automatic()) {
        bool any = false;
        SeriesExtent all;
        for (const TChartSeries *series : series_) {
            SeriesExtent e;
            if (!series->Extent(e))
                continue;
            if (!any) {
                all = e;
                any = true;
            } else {
                all.minX = std::min(all.minX, e.minX);
                all.maxX = std::max(all.maxX, e.maxX);
                all.minY = std::min(all.minY, e.minY);
                all.maxY = std::max(all.maxY, e.maxY);
            }
        }
        if (!any)
            all = {0.0, 1.0, 0.0, 1.0};
        if (bottomAxis_.Automatic()) {
            xMin = all.minX;
            xMax = all.maxX;
        }
        if (leftAxis_.Automatic()) {
            yMin = all.minY;
            yMax = all.maxY;
        }
    }
    normaliseRange(xMin, xMax);
    normaliseRange(yMin, yMax);
}

QImage TChart::newImage(QSize deviceSize) const
{
    QImage image(deviceSize, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Fonts are given in points; at this resolution they come out as big as on the widget.
    const double dotsPerMeter = logicalDpiX() * devicePixelRatioF() / 0.0254;
    image.setDotsPerMeterX(static_cast<int>(dotsPerMeter));
    image.setDotsPerMeterY(static_cast<int>(dotsPerMeter));
    return image;
}

QFont TChart::titleFont() const
{
    QFont f = font();
    if (!title_.Font().Name().empty())
        f.setFamily(qText(title_.Font().Name()));
    f.setPointSize(title_.Font().Size());
    return f;
}

bool TChart::layoutIsCurrent() const
{
    if (!layout_.valid)
        return false;
    const qreal ratio = devicePixelRatioF();
    if (ratio != layout_.pixelRatio || (QSizeF(size()) * ratio).toSize() != layout_.deviceSize)
        return false;
    if (bottomAxis_.Automatic() || leftAxis_.Automatic()) {
        double xMin, xMax, yMin, yMax;
        axisRanges(xMin, xMax, yMin, yMax);
        if (xMin != layout_.x.minimum || xMax != layout_.x.maximum || yMin != layout_.y.minimum ||
            yMax != layout_.y.maximum)
            return false;
    }
    return true;
}

void TChart::ensureLayout() const
{
    if (layoutIsCurrent())
        return;
    computeLayout(layout_);
    layout_.valid = true;
    ++layoutSerial_;
}

void TChart::computeLayout(Layout &layout) const
{
    const qreal ratio = devicePixelRatioF();
    layout.pixelRatio = ratio;
    layout.deviceSize = (QSizeF(size()) * ratio).toSize();
    const int width = layout.deviceSize.width();
    const int height = layout.deviceSize.height();
    axisRanges(layout.x.minimum, layout.x.maximum, layout.y.minimum, layout.y.maximum);

    // Text is measured on an image like the one it will be painted on.
    const QImage probe = newImage(QSize(1, 1));
    const QFontMetricsF labelMetrics(font(), &probe);
    const QFontMetricsF titleMetrics(titleFont(), &probe);
    const double labelHeight = labelMetrics.height();

    const int margin =
        std::max(static_cast<int>(std::lround(4 * ratio)), std::min(width, height) / 40);
    layout.tickLength = static_cast<int>(std::lround(4 * ratio));
    layout.gap = static_cast<int>(std::lround(3 * ratio));
    layout.markerRadius = static_cast<int>(std::lround(2 * ratio));

    double top = margin;
    layout.titleTop = top;
    layout.titleLineHeight = titleMetrics.lineSpacing();
    if (title_.Text().Count() > 0)
        top += title_.Text().Count() * layout.titleLineHeight + margin;
    // Room for half of the top label of the vertical axis.
    top = std::max(top, margin + labelHeight / 2);
    const double bottom = height - margin - labelHeight - layout.tickLength - layout.gap;
    double right = width - margin;

    layout.legend = QRect();
    if (legend_.Visible() && !series_.empty()) {
        layout.legendRowHeight = labelHeight * 1.2;
        double textWidth = 0.0;
        for (const TChartSeries *series : series_)
            textWidth = std::max(textWidth, labelMetrics.horizontalAdvance(qText(series->Title())));
        const int legendWidth =
            static_cast<int>(std::ceil(textWidth + labelHeight + 4 * layout.gap));
        const int legendHeight =
            static_cast<int>(std::ceil(series_.size() * layout.legendRowHeight + 2 * layout.gap));
        right -= legendWidth + margin;
        layout.legend = QRect(static_cast<int>(right) + margin, static_cast<int>(top), legendWidth,
                              legendHeight);
    }

    // The vertical axis' labels set the left margin; the horizontal axis' last label needs
    // half its width on the right.
    const double plotHeight = bottom - top;
    layout.y.ticks =
        AxisScale::TickValues(layout.y.minimum, layout.y.maximum, leftAxis_.DesiredIncrement(),
                              plotHeight, labelHeight * 1.5);
    double labelWidth = 0.0;
    for (double v : layout.y.ticks)
        labelWidth =
            std::max(labelWidth, labelMetrics.horizontalAdvance(qText(AxisScale::LabelText(v))));
    const double left = margin + labelWidth + layout.gap + layout.tickLength;
    const double widestX =
        std::max(labelMetrics.horizontalAdvance(qText(AxisScale::LabelText(layout.x.minimum))),
                 labelMetrics.horizontalAdvance(qText(AxisScale::LabelText(layout.x.maximum))));
    right = std::min(right, width - margin - widestX / 2);
    layout.x.ticks =
        AxisScale::TickValues(layout.x.minimum, layout.x.maximum, bottomAxis_.DesiredIncrement(),
                              right - left, widestX + 4 * layout.gap);

    layout.plot =
        QRect(QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top))),
              QPoint(static_cast<int>(std::lround(right)) - 1,
                     static_cast<int>(std::lround(bottom)) - 1));
    if (layout.plot.width() < 2 || layout.plot.height() < 2)
        layout.plot = QRect();

    layout.x.firstPixel = layout.plot.left();
    layout.x.lastPixel = layout.plot.right();
    layout.y.firstPixel = layout.plot.bottom();
    layout.y.lastPixel = layout.plot.top();
    // Markers at the edges of data that sets the axes are to show whole.
    bool inflate = false;
    for (const TChartSeries *series : series_)
        if (const auto *points = dynamic_cast<const TPointSeries *>(series))
            inflate =
                inflate || (points->Pointer().Visible() && points->Pointer().InflateMargins());
    const int r = layout.markerRadius;
    if (inflate && bottomAxis_.Automatic() && layout.plot.width() > 4 * r) {
        layout.x.firstPixel += r;
        layout.x.lastPixel -= r;
    }
    if (inflate && leftAxis_.Automatic() && layout.plot.height() > 4 * r) {
        layout.y.firstPixel -= r;
        layout.y.lastPixel += r;
    }
    for (AxisLayout *axis : {&layout.x, &layout.y}) {
        axis->scale = (axis->lastPixel - axis->firstPixel) / (axis->maximum - axis->minimum);
        axis->offset = axis->firstPixel - axis->minimum * axis->scale + 0.5;
    }
}

QRect TChart::ChartRect() const
{
    ensureLayout();
    const QRect &p = layout_.plot;
    const qreal ratio = layout_.pixelRatio;
    return QRect(QPoint(static_cast<int>(std::floor(p.left() / ratio)),
                        static_cast<int>(std::floor(p.top() / ratio))),
                 QPoint(static_cast<int>(std::floor(p.right() / ratio)),
                        static_cast<int>(std::floor(p.bottom() / ratio))));
}

int TChart::CalcPosValue(const TChartAxis &axis, double value) const
{
    ensureLayout();
    const AxisLayout &a = axis.Horizontal() ? layout_.x : layout_.y;
    if (layout_.pixelRatio == 1.0)
        return devicePixel(a, value);
    return static_cast<int>(
        std::floor(clampPixel(value * a.scale + a.offset - 0.5) / layout_.pixelRatio + 0.5));
}

double TChart::AxisMinimum(const TChartAxis &axis) const
{
    ensureLayout();
    return axis.Horizontal() ? layout_.x.minimum : layout_.y.minimum;
}

double TChart::AxisMaximum(const TChartAxis &axis) const
{
    ensureLayout();
    return axis.Horizontal() ? layout_.x.maximum : layout_.y.maximum;
}

PixelMapping TChart::pixelMapping() const
{
    const AxisLayout &x = layout_.x;
    const AxisLayout &y = layout_.y;
    return {x.scale, x.offset, y.scale, y.offset};
}

int TChart::firstPointSeries() const
{
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (dynamic_cast<const TPointSeries *>(series_[i]) != nullptr)
            return static_cast<int>(i);
    return SeriesCount();
}

void TChart::paintShape(QPainter &painter, const TChartShape &shape) const
{
    const double x0 = devicePixel(layout_.x, shape.X0());
    const double x1 = devicePixel(layout_.x, shape.X1());
    const double y0 = devicePixel(layout_.y, shape.Y0());
    const double y1 = devicePixel(layout_.y, shape.Y1());
    const QRectF box(QPointF(std::min(x0, x1), std::min(y0, y1)),
                     QPointF(std::max(x0, x1), std::max(y0, y1)));

    painter.save();
    painter.setClipRect(layout_.plot);
    // Unsmoothed, so that an outline has exactly its pen's colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(toQColor(shape.Pen().Color()));
    pen.setWidthF(shape.Pen().Width() * layout_.pixelRatio);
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

void TChart::paintLegend(QPainter &painter) const
{
    const QRect &box = layout_.legend;
    if (box.isNull())
        return;
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const double row = layout_.legendRowHeight;
    const double swatch = row * 0.6;
    double y = box.top() + layout_.gap;
    for (const TChartSeries *series : series_) {
        const QRectF mark(box.left() + layout_.gap, y + (row - swatch) / 2, swatch, swatch);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(toQColor(series->SeriesColor()));
        const auto *points = dynamic_cast<const TPointSeries *>(series);
        if (points != nullptr && points->Pointer().Style() == psCircle)
            painter.drawEllipse(mark);
        else
            painter.drawRect(mark);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(mark.right() + 2 * layout_.gap, y, box.right() - mark.right(), row),
                         Qt::AlignLeft | Qt::AlignVCenter, qText(series->Title()));
        y += row;
    }
    painter.restore();
}

void TChart::paintFrame()
{
    const Layout &l = layout_;
    if (frame_.size() != l.deviceSize)
        frame_ = newImage(l.deviceSize);
    if (frame_.isNull())
        return;
    QPainter painter(&frame_);
    painter.fillRect(frame_.rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < title_.Text().Count(); ++i)
        painter.drawText(
            QRectF(0, l.titleTop + i * l.titleLineHeight, l.deviceSize.width(), l.titleLineHeight),
            Qt::AlignHCenter | Qt::AlignTop, qText(title_.Text()[i]));

    if (l.plot.isValid()) {
        if (backWall_.Brush().Style() == bsSolid)
            painter.fillRect(l.plot, toQColor(backWall_.Brush().Color()));

        QPen grid(QColor(192, 192, 192), 0, Qt::DotLine);
        painter.setPen(grid);
        for (double v : l.x.ticks) {
            const int px = devicePixel(l.x, v);
            painter.drawLine(px, l.plot.top(), px, l.plot.bottom());
        }
        for (double v : l.y.ticks) {
            const int py = devicePixel(l.y, v);
            painter.drawLine(l.plot.left(), py, l.plot.right(), py);
        }

        // The wall's frame runs just outside the plotting area, the axes along its left and
        // bottom sides, the ticks outwards.
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(l.plot.adjusted(-1, -1, 0, 0));
        painter.setFont(font());
        const QFontMetricsF metrics(font(), &frame_);
        const double labelHeight = metrics.height();
        for (double v : l.x.ticks) {
            const int px = devicePixel(l.x, v);
            painter.drawLine(px, l.plot.bottom() + 1, px, l.plot.bottom() + l.tickLength);
            const QString text = qText(AxisScale::LabelText(v));
            const double w = metrics.horizontalAdvance(text);
            painter.drawText(
                QRectF(px - w, l.plot.bottom() + 1 + l.tickLength + l.gap, 2 * w, labelHeight),
                Qt::AlignHCenter | Qt::AlignTop, text);
        }
        for (double v : l.y.ticks) {
            const int py = devicePixel(l.y, v);
            painter.drawLine(l.plot.left() - l.tickLength, py, l.plot.left() - 2, py);
            const QString text = qText(AxisScale::LabelText(v));
            const double right = l.plot.left() - 1 - l.tickLength - l.gap;
            painter.drawText(QRectF(0, py - labelHeight, right, 2 * labelHeight),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }

        const int first = firstPointSeries();
        for (int i = 0; i < first; ++i)
            if (const auto *shape =
                    dynamic_cast<const TChartShape *>(series_[static_cast<std::size_t>(i)]))
                paintShape(painter, *shape);
    }
    paintLegend(painter);
}

void TChart::updatePicture(bool leaveNewPointsToDrawer)
{
    ensureLayout();
    bool recompose = false;
    if (frameSerial_ != layoutSerial_ || frame_.isNull()) {
        paintFrame();
        frameSerial_ = layoutSerial_;
        const PixelMapping mapping = pixelMapping();
        for (TChartSeries *series : series_)
            if (const auto *points = dynamic_cast<const TPointSeries *>(series))
                layers_[series].reset(layout_.plot, mapping, points->Pointer().Style(),
                                      layout_.markerRadius);
        recompose = true;
    }
    if (frame_.isNull())
        return;
    if (composite_.size() != frame_.size())
        recompose = true;

    // Only the top series can draw its new points straight onto the picture; below another
    // series they mean putting the picture together again.
    const int first = firstPointSeries();
    const int last = SeriesCount() - 1;
    for (int i = first; i <= last && !recompose; ++i) {
        const TChartSeries *series = series_[static_cast<std::size_t>(i)];
        const auto *points = dynamic_cast<const TPointSeries *>(series);
        if (points == nullptr || !points->Pointer().Visible())
            continue;
        const PointsLayer &layer = layers_[series];
        recompose = layer.needsReplay(*points) || (i != last && layer.hasNewPoints(*points));
    }

    if (!recompose) {
        if (last >= 0 && first <= last) {
            const auto *points =
                dynamic_cast<const TPointSeries *>(series_[static_cast<std::size_t>(last)]);
            if (points != nullptr && points->Pointer().Visible()) {
                if (!(leaveNewPointsToDrawer && aheadSeries_ == points))
                    layers_[points].addNewPoints(*points, composite_);
            }
        }
        return;
    }

    // Into the picture's own memory when it fits: a fresh copy would be fresh pages to fault in.
    if (composite_.size() == frame_.size() && composite_.format() == frame_.format() &&
        composite_.bytesPerLine() == frame_.bytesPerLine()) {
        std::memcpy(composite_.bits(), frame_.constBits(),
                    static_cast<std::size_t>(frame_.sizeInBytes()));
        composite_.setDotsPerMeterX(frame_.dotsPerMeterX());
        composite_.setDotsPerMeterY(frame_.dotsPerMeterY());
    } else {
        composite_ = frame_.copy();
    }
    for (int i = first; i <= last; ++i) {
        const TChartSeries *series = series_[static_cast<std::size_t>(i)];
        if (const auto *points = dynamic_cast<const TPointSeries *>(series)) {
            if (points->Pointer().Visible())
                layers_[series].replay(*points, composite_);
        } else if (const auto *shape = dynamic_cast<const TChartShape *>(series)) {
            if (layout_.plot.isValid()) {
                QPainter painter(&composite_);
                paintShape(painter, *shape);
            }
        }
    }
}

QRect TChart::liveArea(const QRect &devicePixels) const
{
    // New points change the plotting area only, as long as the frame was painted for the
    // layout they are drawn in; otherwise the whole picture may change.
    if (!layoutIsCurrent() || frameSerial_ != layoutSerial_ || frame_.isNull() ||
        !layout_.plot.isValid())
        return rect();
    const qreal ratio = layout_.pixelRatio;
    const QRectF area(devicePixels & layout_.plot);
    return QRectF(area.topLeft() / ratio, area.size() / ratio)
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1) &
        rect();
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
    // The picture is shared with the drawer; it waits while this paint lasts.
    const auto lock = ahead_.hold();
    // A picture taken of the chart (a grab, a render elsewhere) is always complete.
    const bool onScreen = paintsOnScreen();
    updatePicture(onScreen && liveRepaint_);
    if (onScreen)
        liveRepaint_ = false;
    armDrawingAhead(lock);
    const QRect area = event->rect() & rect();
    QPainter painter(this);
    if (composite_.isNull()) {
        painter.fillRect(area, palette().color(QPalette::Window));
        return;
    }
    // Only what was asked for: the picture is the widget's size in device pixels.
    const double sx = composite_.width() / static_cast<double>(std::max(1, width()));
    const double sy = composite_.height() / static_cast<double>(std::max(1, height()));
    painter.drawImage(QRectF(area), composite_,
                      QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
}

void TChart::resizeEvent(QResizeEvent *event)
{
    layout_.valid = false;
    QWidget::resizeEvent(event);
}

void TChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        settingsChanged();
    QWidget::changeEvent(event);
}
