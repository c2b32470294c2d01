#include "live/LiveDrawing.h"

#include "model/TChartSeries.h"
#include "model/TPointSeries.h"
#include "render/PointsLayer.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

LiveDrawing::LiveDrawing(QWidget &view, const ChartModel &model, ChartRenderer &renderer,
                         std::function<void()> prepare)
    : view_(view), model_(model), renderer_(renderer), prepare_(std::move(prepare))
{
    QObject::connect(&repaintTimer_, &QTimer::timeout, &view_, [this] { tick(); });
    publishTimer_.setTimerType(Qt::PreciseTimer);
    publishTimer_.setInterval(1);
    QObject::connect(&publishTimer_, &QTimer::timeout, &view_, [this] { publish(); });
}

LiveDrawing::~LiveDrawing() { stop(); }

void LiveDrawing::stop()
{
    {
        const auto lock = ahead_.hold();
        disarm(lock);
    }
    ahead_.stop();
    publishTimer_.stop();
    repaintTimer_.stop();
}

int LiveDrawing::repaintInterval() const
{
    const QScreen *display = view_.screen();
    double hz = display != nullptr ? display->refreshRate() : 60.0;
    if (!(hz > 0.0))
        hz = 60.0;
    const int interval = static_cast<int>(std::ceil(1000.0 / std::min(hz, 60.0)));
    return std::clamp(interval, 17, 50);
}

void LiveDrawing::pointsAppended()
{
    if (!repaintTimer_.isActive())
        repaintTimer_.start(repaintInterval());
    // The drawer starts with the first points rather than with the first repaint, which
    // comes a frame later.
    if (view_.isVisible()) {
        const auto lock = ahead_.hold();
        if (aheadSeries_ == nullptr) {
            prepare_();
            renderer_.updatePicture();
            arm(lock);
        }
    }
}

void LiveDrawing::pointsChanging(const TPointSeries &series)
{
    const auto lock = ahead_.hold();
    if (aheadSeries_ == &series)
        disarm(lock);
}

void LiveDrawing::seriesRemoved(const TChartSeries &series)
{
    {
        const auto lock = ahead_.hold();
        if (aheadSeries_ == &series)
            disarm(lock);
        renderer_.forget(series);
    }
    countsAtTick_.erase(&series);
}

void LiveDrawing::disarm(const DrawingAhead::Lock &held)
{
    ahead_.disarm(held);
    aheadSeries_ = nullptr;
    aheadLayer_ = nullptr;
    publishTimer_.stop();
}

void LiveDrawing::arm(const DrawingAhead::Lock &held)
{
    // Only the top series draws straight onto the picture, and only while points arrive.
    QImage &picture = renderer_.picture();
    const TPointSeries *points =
        !repaintTimer_.isActive() || model_.allSeries().empty() || picture.isNull()
        ? nullptr
        : model_.allSeries().back()->asPointSeries();
    PointsLayer *layer = points != nullptr ? renderer_.layerOf(*points) : nullptr;
    if (layer == nullptr || !points->drawsPoints() || layer->needsReplay(*points)) {
        disarm(held);
        return;
    }
    layer->learnAttributes(*points);
    if (!ahead_.arm(held, *layer, points->storedPoints(), reinterpret_cast<QRgb *>(picture.bits()),
                    picture.bytesPerLine() / qsizetype(sizeof(QRgb)))) {
        disarm(held);
        return;
    }
    aheadSeries_ = points;
    aheadLayer_ = layer;
    // storedPoints() writes the attributes of the points published into memory, where the
    // drawer reads them.
    ahead_.publish(points->storedPoints().count());
    if (!publishTimer_.isActive())
        publishTimer_.start();
}

void LiveDrawing::publish()
{
    if (aheadSeries_ == nullptr)
        return;
    // Points with a colour new to the drawer wait for it to learn the colour. Only this
    // thread changes the layer's colours, so it may look at them without the lock.
    if (aheadSeries_->attributeCount() != aheadLayer_->knownAttributes()) {
        const auto lock = ahead_.hold();
        aheadLayer_->learnAttributes(*aheadSeries_);
    }
    ahead_.publish(aheadSeries_->storedPoints().count());
}

void LiveDrawing::tick()
{
    const auto lock = ahead_.hold();
    bool arriving = false;
    // Points that only a repaint draws, and points the drawer is drawing.
    bool leftToRepaint = false;
    bool drawing = false;
    // What the points drawn since the last tick changed, in device pixels.
    QRect changed;
    for (const TChartSeries *series : model_.allSeries()) {
        const TPointSeries *points = series->asPointSeries();
        if (points == nullptr)
            continue;
        int &seen = countsAtTick_[series];
        if (points->Count() != seen)
            arriving = true;
        seen = points->Count();
        if (!points->drawsPoints())
            continue;
        PointsLayer *layer = renderer_.layerOf(*points);
        if (layer == nullptr) {
            leftToRepaint = true;
            continue;
        }
        changed |= layer->takeChangedArea();
        if (!layer->isUpToDate(*points)) {
            if (aheadSeries_ == points)
                drawing = true;
            else
                leftToRepaint = true;
        }
    }
    if (renderer_.picture().isNull()) {
        // Without its picture the chart paints every point with each paint (and the drawer is
        // not armed): points are left only while they arrive.
        leftToRepaint = arriving;
        drawing = false;
        changed = QRect();
    }
    if ((arriving || leftToRepaint || drawing || !changed.isEmpty()) && view_.isVisible()) {
        // While points arrive, the repaint may leave the newest to the drawer; what it draws
        // shows with the next tick.
        liveRepaint_ = arriving;
        if (leftToRepaint)
            view_.update(repaintArea(renderer_.lastLayout().plot));
        else if (!changed.isEmpty())
            view_.update(repaintArea(changed));
        return;
    }
    // Points stopped arriving (or nobody can see them): stop until the next one comes.
    repaintTimer_.stop();
    disarm(lock);
    for (TChartSeries *series : model_.allSeries())
        if (TPointSeries *points = series->asPointSeries())
            points->reportNextPoints();
}

QRect LiveDrawing::repaintArea(const QRect &devicePixels) const
{
    // New points change the plotting area only, as long as the frame was painted for the
    // layout they are drawn in; otherwise the whole picture may change.
    prepare_();
    const ChartLayout &layout = renderer_.lastLayout();
    if (!renderer_.frameIsCurrent() || !layout.plot.isValid())
        return view_.rect();
    // In the view's pixels, which a scaled chart lays out larger or smaller than its own.
    const qreal ratio = view_.devicePixelRatioF();
    const QRectF area(devicePixels & layout.plot);
    return QRectF(area.topLeft() / ratio, area.size() / ratio)
               .toAlignedRect()
               .adjusted(-1, -1, 1, 1) &
        view_.rect();
}

DrawingAhead::Lock LiveDrawing::beginPaint(bool onScreen)
{
    // The picture is shared with the drawer; it waits while this paint lasts.
    auto lock = ahead_.hold();
    prepare_();
    // A picture taken of the chart (a grab, a render elsewhere) is always complete.
    renderer_.updatePicture(onScreen && liveRepaint_ ? aheadSeries_ : nullptr);
    if (onScreen)
        liveRepaint_ = false;
    arm(lock);
    return lock;
}
