/*
 * Repeats countInside on the runner's own generator, collects the counts in pending_ and passes
 * them to the callback between runs and once at the end. Runs longer than unstoppableRun can be
 * interrupted, and are then rolled back.
 */
#include "ExperimentRunner.h"

#include "EstimationRun.h"
#include "Exception.h"

ExperimentRunner::ExperimentRunner(std::int32_t points) : points_(points)
{
    if (points < 1)
        throw Exception("The number of points must be a whole number from 1 to 2147483647");
}

std::int64_t ExperimentRunner::run(std::int64_t runs, const std::atomic<bool> &stop,
                                   const Batch &batch, std::chrono::steady_clock::duration interval)
{
    using Clock = std::chrono::steady_clock;
    const bool stoppableRuns = points_ > unstoppableRun;
    std::int64_t done = 0;
    // A callback that threw leaves its counts here, because handOver clears them after the call.
    pending_.clear();
    auto lastBatch = Clock::now();
    const auto handOver = [&] {
        if (!pending_.empty() && batch)
            batch(pending_);
        pending_.clear();
        lastBatch = Clock::now();
    };
    while (done < runs && !stop.load(std::memory_order_relaxed)) {
        if (stoppableRuns) {
            const UniformGenerator before = generator_;
            const InsideCount count = countInside(generator_, points_, &stop);
            // A stop noticed only after the last point still gives the full number, so that run
            // counts as completed.
            if (count.points < points_) {
                generator_ = before;
                break;
            }
            pending_.push_back(count.inside);
        } else {
            pending_.push_back(countInside(generator_, points_).inside);
        }
        ++done;
        ++runsDone_;
        if (Clock::now() - lastBatch >= interval)
            handOver();
    }
    handOver();
    return done;
}
