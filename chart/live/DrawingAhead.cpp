#include "live/DrawingAhead.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <system_error>

namespace {

// Points drawn while the lock is held at a stretch, in steps after each of which the drawer
// lets the chart's thread have the lock if it is waiting: a step is a few microseconds' work.
constexpr std::int64_t pointsPerPass = 1 << 16;
constexpr std::int64_t pointsPerStep = 1 << 12;

} // namespace

DrawingAhead::~DrawingAhead() { stop(); }

bool DrawingAhead::arm(const Lock &held, PointsLayer &layer, const PointStore &store, QRgb *bits,
                       qsizetype stride)
{
    Q_ASSERT(held.owns_lock() && held.mutex() == &mutex_);
    if (stopping_ || noThread_)
        return false;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { work(); });
        } catch (const std::system_error &) {
            // The system has no thread to spare: the chart's thread draws everything itself.
            noThread_ = true;
            return false;
        }
    }
    layer_ = &layer;
    store_ = &store;
    bits_ = bits;
    stride_ = stride;
    published_.store(layer.drawnCount(), std::memory_order_relaxed);
    wake_.notify_one();
    signal();
    return true;
}

void DrawingAhead::disarm(const Lock &held)
{
    Q_ASSERT(held.owns_lock() && held.mutex() == &mutex_);
    layer_ = nullptr;
    store_ = nullptr;
    bits_ = nullptr;
}

bool DrawingAhead::isArmed(const Lock &held) const
{
    Q_ASSERT(held.owns_lock() && held.mutex() == &mutex_);
    return layer_ != nullptr;
}

void DrawingAhead::stop()
{
    {
        const Lock lock(mutex_);
        stopping_ = true;
        disarm(lock);
    }
    // Whether it waits for an arming or for published points.
    wake_.notify_one();
    published_.store(INT_MIN, std::memory_order_release);
    signal();
    if (thread_.joinable())
        thread_.join();
}

void DrawingAhead::work()
{
    Lock lock(mutex_);
    while (!stopping_) {
        if (layer_ == nullptr) {
            wake_.wait(lock);
            continue;
        }
        // Read before the count: a publish after this changes it, so the sleep below misses
        // no publish made without the lock.
        const unsigned seen = signals_.load(std::memory_order_acquire);
        const std::int64_t drawn = layer_->drawnCount();
        const std::int64_t to = std::min<std::int64_t>(published_.load(std::memory_order_acquire),
                                                       drawn + pointsPerPass);
        if (to <= drawn) {
            // All published points are drawn: sleep until the count or the arming changes.
            lock.unlock();
            signals_.wait(seen, std::memory_order_acquire);
            lock.lock();
            continue;
        }
        for (std::int64_t from = drawn; from < to && waiting_.load(std::memory_order_relaxed) == 0;
             from += pointsPerStep)
            layer_->drawStored(*store_, static_cast<int>(std::min(to, from + pointsPerStep)), bits_,
                               stride_);
        // The chart's thread first: a lock handed back is otherwise often taken again at once.
        lock.unlock();
        while (waiting_.load(std::memory_order_relaxed) != 0)
            std::this_thread::yield();
        lock.lock();
    }
}
