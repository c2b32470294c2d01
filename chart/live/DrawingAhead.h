// The drawing thread of LiveDrawing: draws the newest points of a chart's top point series onto
// its picture while they arrive. It is armed for a layer, the picture's pixels and the store
// it draws from, and goes on as the chart's thread publishes how many points it may draw;
// LiveDrawing.h tells what each thread may touch, and when.
#pragma once

#include "render/PointsLayer.h"

#include <QRgb>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class PointStore;

class DrawingAhead {
public:
    using Lock = std::unique_lock<std::mutex>;

    DrawingAhead() = default;
    ~DrawingAhead();
    DrawingAhead(const DrawingAhead &) = delete;
    DrawingAhead &operator=(const DrawingAhead &) = delete;

    // Waits for the drawer to finish the step it is drawing; while the lock is held the
    // drawer does nothing.
    Lock hold()
    {
        waiting_.fetch_add(1, std::memory_order_relaxed);
        Lock lock(mutex_);
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        return lock;
    }

    // With the lock held. Drawing goes on from layer.drawnCount() as counts are published;
    // the thread starts with the first arming. False, and nothing armed, when the drawer has
    // stopped or no thread could be started for it.
    bool arm(const Lock &held, PointsLayer &layer, const PointStore &store, QRgb *bits,
             qsizetype stride);
    void disarm(const Lock &held);
    bool isArmed(const Lock &held) const;

    // On the chart's thread, without the lock: the armed store holds count points, all with
    // attributes the layer knows. Wakes the drawer when it waits for points.
    void publish(int count)
    {
        if (published_.exchange(count, std::memory_order_acq_rel) != count)
            signal();
    }

    // Ends the thread; the drawer draws no more.
    void stop();

private:
    void work();
    // Tells a sleeping drawer that the published count or its arming changed.
    void signal()
    {
        signals_.fetch_add(1, std::memory_order_acq_rel);
        signals_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    bool noThread_ = false;

    PointsLayer *layer_ = nullptr;
    const PointStore *store_ = nullptr;
    QRgb *bits_ = nullptr;
    qsizetype stride_ = 0;
    std::atomic<int> published_{0};
    // Counts every change of the published count and every arming. The drawer sleeps on this
    // rather than on the count: arming sets the count back to what the layer has drawn, so a
    // count the drawer went to sleep on may come round again (a run of the same size after
    // one drawn at a slow pace) while there are points to draw, and it would sleep on.
    std::atomic<unsigned> signals_{0};
    // How many calls of hold() wait for the lock.
    std::atomic<int> waiting_{0};
};
