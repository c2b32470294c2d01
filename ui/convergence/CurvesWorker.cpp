/*
 * Makes the convergence curves of independent runs on a background thread and hands them over in
 * run order. start() launches one thread, whose work() gives the runs out through forEachRun; each
 * finished curve goes into its own slot of done_ under mutex_. take() moves out the unbroken row
 * of curves from taken_ on, told_ keeps the notices to one between two takes, and stop_ ends the
 * runs early.
 */
#include "convergence/CurvesWorker.h"

#include "ConvergenceTracking.h"
#include "ExperimentRunner.h"

#include <utility>

std::atomic<int> CurvesWorker::threadsAlive_{0};

CurvesWorker::CurvesWorker(const PhiloxStream &stream, std::int32_t points,
                           std::function<void()> ready)
    : stream_(stream), points_(points), ready_(std::move(ready))
{}

CurvesWorker::~CurvesWorker() { stop(); }

void CurvesWorker::start(std::uint64_t first, std::int64_t count, unsigned threads)
{
    // A thread that has finished but was not yet joined by take() or stop() still counts as busy.
    if (busy() || count < 1)
        return;
    stop_.store(false);
    {
        const std::lock_guard lock(mutex_);
        done_.assign(static_cast<std::size_t>(count), std::nullopt);
        taken_ = 0;
        ended_ = false;
        told_ = false;
    }
    ++threadsAlive_;
    thread_ = std::thread([this, first, count, threads] { work(first, count, threads); });
}

void CurvesWorker::tell(std::unique_lock<std::mutex> &lock)
{
    const bool first = !told_;
    told_ = true;
    // Unlocked before the callback, so that a take() it leads to finds mutex_ free.
    lock.unlock();
    if (first && ready_)
        ready_();
}

void CurvesWorker::work(std::uint64_t first, std::int64_t count, unsigned threads)
{
    try {
        forEachRun(first, count, threads, stop_, [&](std::uint64_t run) {
            ConvergenceRecorder recorder(1);
            if (!trackIndependentRun(stream_, run, points_, recorder, &stop_))
                return false;
            ConvergenceCurve curve = recorder.curves().back();
            curve.run = static_cast<std::int64_t>(run);
            const auto index = static_cast<std::size_t>(run - first);
            std::unique_lock lock(mutex_);
            done_[index] = std::move(curve);
            // The window hears of it only when it continues the curves waiting in order.
            if (index == taken_ || done_[taken_])
                tell(lock);
            return true;
        });
    } catch (...) {
        // Only memory can fail here: the curves completed so far stand.
    }
    std::unique_lock lock(mutex_);
    ended_ = true;
    tell(lock);
    --threadsAlive_;
}

void CurvesWorker::stop()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

CurvesWorker::Taken CurvesWorker::take()
{
    Taken taken;
    {
        const std::lock_guard lock(mutex_);
        // Ends at the first gap: with indexes 0 and 2 done and 1 missing, only 0 is taken, and 2
        // waits for 1.
        while (taken_ < done_.size() && done_[taken_]) {
            taken.curves.push_back(std::move(*done_[taken_]));
            done_[taken_].reset();
            ++taken_;
        }
        taken.ended = ended_;
        told_ = false;
    }
    if (taken.ended && thread_.joinable())
        thread_.join();
    return taken;
}
