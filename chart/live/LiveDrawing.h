// The live drawing of a shown chart: while points arrive it repaints the view at most as often
// as the screen refreshes, only where the new points changed the picture, and has the top
// point series' newest points drawn between repaints on a thread of its own (DrawingAhead), so
// that the thread adding them spends its time on adding.
//
// Between the two threads: the chart's thread owns the model, the renderer and its picture.
// While armed, the drawer borrows the top series' layer, the stored points below the count
// published to it and the picture's pixels (a raw pointer). It touches them only while it
// holds the lock; the chart's thread holds the lock whenever it touches them too, and whenever
// it reallocates the picture or changes or frees stored points. A reallocation leaves the
// drawer's pointer dangling, so every paint arms the drawer again with the picture's pixels
// as they are now (re-arming) before it lets go of the lock. When the renderer has no picture
// (no memory for one), arming disarms the drawer: it never draws without a picture.
#pragma once

#include "live/DrawingAhead.h"
#include "model/ChartModel.h"
#include "render/ChartRenderer.h"

#include <QRect>
#include <QTimer>

#include <functional>
#include <map>

class QWidget;
class PointsLayer;
class TChartSeries;
class TPointSeries;

class LiveDrawing {
public:
    // For view, which shows model through renderer; prepare brings the renderer's target and
    // style up to the view's before they are used.
    LiveDrawing(QWidget &view, const ChartModel &model, ChartRenderer &renderer,
                std::function<void()> prepare);
    ~LiveDrawing();
    LiveDrawing(const LiveDrawing &) = delete;
    LiveDrawing &operator=(const LiveDrawing &) = delete;

    // How often the view repaints while points arrive, in milliseconds: as often as the
    // screen refreshes, but no more than 60 and no fewer than 20 times a second.
    int repaintInterval() const;
    // Whether the drawer is armed: on the chart's thread, which alone arms and disarms it.
    bool drawsAhead() const { return aheadSeries_ != nullptr; }

    // What the chart hears from its series.
    void pointsAppended();
    void pointsChanging(const TPointSeries &series);
    void seriesRemoved(const TChartSeries &series);

    // A paint of the view: brings the picture up to date (a paint that reaches the screen may
    // leave the newest points to the drawer while they arrive) and arms the drawer again. The
    // picture may be read while the returned lock is held.
    [[nodiscard]] DrawingAhead::Lock beginPaint(bool onScreen);

    // Ends the drawer's thread; the chart's thread draws everything from then on.
    void stop();

private:
    void tick();
    void publish();
    void arm(const DrawingAhead::Lock &held);
    void disarm(const DrawingAhead::Lock &held);
    // The view's pixels to repaint for device pixels of the plotting area that new points
    // changed: all of the view when the frame is not painted for the current layout.
    QRect repaintArea(const QRect &devicePixels) const;

    QWidget &view_;
    const ChartModel &model_;
    ChartRenderer &renderer_;
    std::function<void()> prepare_;

    QTimer repaintTimer_;
    // Each point series' count at the last repaint tick, to tell whether points still arrive.
    std::map<const TChartSeries *, int> countsAtTick_;
    // The next repaint comes from the repaint timer while points arrive.
    bool liveRepaint_ = false;

    // The series and layer the drawer is armed for; null while it is not.
    const TPointSeries *aheadSeries_ = nullptr;
    PointsLayer *aheadLayer_ = nullptr;
    // Tells the drawer how many points it may draw, while they arrive.
    QTimer publishTimer_;
    // Declared last, so that its thread ends before anything it draws on goes.
    DrawingAhead ahead_;
};
