// The Experiment window's worker without a window: its runs against the runner's own on this
// thread, told once for every take, and stopped from this thread while it runs.

#include "experiment/ExperimentWorker.h"

#include "ExperimentRunner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Counts the worker's calls and wakes whoever waits for one.
class Told {
public:
    void operator()()
    {
        const std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Waits until told more than `seen` times; returns the count.
    int waitBeyond(int seen)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ > seen; });
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

std::vector<std::int32_t> runnerCounts(std::int32_t points, std::int64_t runs)
{
    ExperimentRunner runner(points);
    const std::atomic<bool> stop{false};
    std::vector<std::int32_t> counts;
    runner.run(runs, stop, [&](std::span<const std::int32_t> batch) {
        counts.insert(counts.end(), batch.begin(), batch.end());
    });
    return counts;
}

// Takes from the worker, each time it tells, until its runs have ended.
std::vector<std::int32_t> takeUntilEnded(ExperimentWorker &worker, Told &told)
{
    std::vector<std::int32_t> counts;
    int seen = 0;
    for (;;) {
        seen = told.waitBeyond(seen);
        ExperimentWorker::Taken taken = worker.take();
        counts.insert(counts.end(), taken.inside.begin(), taken.inside.end());
        if (taken.ended)
            return counts;
    }
}

} // namespace

TEST(ExperimentWorker, HandsOverTheRunnersCountsInOrderAndMoreRunsContinueThem)
{
    for (const std::int32_t points : {1, 1000, 20000}) {
        SCOPED_TRACE(points);
        Told told;
        ExperimentWorker worker(points, [&] { told(); });
        // Batches every millisecond, so that several are handed over.
        worker.start(300, std::chrono::milliseconds(1));
        std::vector<std::int32_t> counts = takeUntilEnded(worker, told);
        EXPECT_FALSE(worker.busy());
        worker.start(40, std::chrono::milliseconds(1));
        const std::vector<std::int32_t> more = takeUntilEnded(worker, told);
        counts.insert(counts.end(), more.begin(), more.end());
        EXPECT_EQ(counts, runnerCounts(points, 340));
    }
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
}

TEST(ExperimentWorker, StopsFromAnotherThreadAndKeepsTheWholeRunsBeforeIt)
{
    Told told;
    ExperimentWorker worker(1000000, [&] { told(); });
    worker.start(1000000, std::chrono::milliseconds(1));
    told.waitBeyond(0);
    worker.stop();
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
    const ExperimentWorker::Taken taken = worker.take();
    EXPECT_TRUE(taken.ended);
    ASSERT_FALSE(taken.inside.empty());
    EXPECT_LT(taken.inside.size(), 1000000u);
    const std::vector<std::int32_t> expected =
        runnerCounts(1000000, static_cast<std::int64_t>(taken.inside.size()));
    EXPECT_EQ(taken.inside, expected);
}
