/*
 * The runs go on a second thread, which appends each batch of counts to a list under the mutex,
 * and take() swaps that list out on the window's side. A flag under the same mutex keeps ready_ to
 * one call between two takes. start(), stop() and take() use thread_ without a lock, so they must
 * be called from one thread.
 */
#include "experiment/ExperimentWorker.h"

#include "ExperimentRunner.h"

#include <utility>

std::atomic<int> ExperimentWorker::threadsAlive_{0};

ExperimentWorker::ExperimentWorker(std::int32_t points, RunWay way, std::uint64_t seed,
                                   std::function<void()> ready)
    : points_(points),
      ready_(std::move(ready)),
      runner_(std::make_unique<ExperimentRunner>(points, way, seed))
{}

ExperimentWorker::~ExperimentWorker() { stop(); }

void ExperimentWorker::start(std::int64_t runs, std::chrono::steady_clock::duration interval)
{
    if (busy())
        return;
    stop_.store(false);
    {
        const std::lock_guard lock(mutex_);
        ended_ = false;
    }
    // Counted before the thread exists, since a thread that ended at once would otherwise take the
    // count below zero; the catch undoes it.
    ++threadsAlive_;
    try {
        thread_ = std::thread([this, runs, interval] { work(runs, interval); });
    } catch (...) {
        --threadsAlive_;
        throw;
    }
}

void ExperimentWorker::work(std::int64_t runs, std::chrono::steady_clock::duration interval)
{
    const auto tell = [this](bool ended, std::span<const std::int32_t> inside) {
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            pending_.insert(pending_.end(), inside.begin(), inside.end());
            ended_ = ended_ || ended;
            // If three batches arrive before a take(), the first finds told_ false and calls
            // ready_, and the other two only append.
            first = !told_;
            told_ = true;
        }
        // Called with the mutex released, as a take() from inside ready_ would otherwise deadlock.
        if (first && ready_)
            ready_();
    };
    try {
        runner_->run(
            runs, stop_, [&](std::span<const std::int32_t> inside) { tell(false, inside); },
            interval);
    } catch (...) {
        // Only memory can fail here (the counts' buffer): the runs completed so far stand.
    }
    tell(true, {});
    --threadsAlive_;
}

void ExperimentWorker::stop()
{
    // Counts still pending are kept, and a later take() hands them over with ended set.
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

ExperimentWorker::Taken ExperimentWorker::take()
{
    Taken taken;
    {
        const std::lock_guard lock(mutex_);
        taken.inside.swap(pending_);
        taken.ended = ended_;
        told_ = false;
    }
    if (taken.ended && thread_.joinable())
        thread_.join();
    return taken;
}
