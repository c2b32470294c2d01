// The Experiment window's worker without a window: its runs of each way against the runner's own
// on this thread, told once for every take, and stopped from this thread while it runs; and the
// Convergence window's worker for independent runs' curves, the same for any number of threads.

#include "experiment/ExperimentWorker.h"

#include "ConvergenceTracking.h"
#include "ExperimentRunner.h"
#include "PhiloxStream.h"
#include "convergence/CurvesWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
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

std::vector<std::int32_t> runnerCounts(std::int32_t points, std::int64_t runs,
                                       RunWay way = RunWay::restarting, std::uint64_t seed = 1)
{
    ExperimentRunner runner(points, way, seed);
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

TEST(ExperimentWorker, HandsOverTheRunnersCountsOfEachWayInOrderAndMoreRunsContinueThem)
{
    for (const RunWay way : {RunWay::independent, RunWay::restarting, RunWay::carriedOn})
        for (const std::int32_t points : {1, 1000, 20000}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(way)) + ": " + std::to_string(points));
            Told told;
            ExperimentWorker worker(points, way, 7, [&] { told(); });
            // Batches every millisecond, so that several are handed over.
            worker.start(300, std::chrono::milliseconds(1));
            std::vector<std::int32_t> counts = takeUntilEnded(worker, told);
            EXPECT_FALSE(worker.busy());
            worker.start(40, std::chrono::milliseconds(1));
            const std::vector<std::int32_t> more = takeUntilEnded(worker, told);
            counts.insert(counts.end(), more.begin(), more.end());
            EXPECT_EQ(counts, runnerCounts(points, 340, way, 7));
        }
    EXPECT_EQ(ExperimentWorker::threadsAlive(), 0);
}

TEST(ExperimentWorker, StopsFromAnotherThreadAndKeepsTheWholeRunsBeforeIt)
{
    Told told;
    ExperimentWorker worker(1000000, RunWay::restarting, 0, [&] { told(); });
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

namespace {

// The curves the core makes of runs `first` on, on one thread.
std::vector<ConvergenceCurve> coreCurves(std::uint64_t seed, std::uint64_t first, int count,
                                         std::int32_t points)
{
    const std::atomic<bool> stop{false};
    return independentCurves(PhiloxStream(seed), first, count, points, 1, stop);
}

bool sameCurves(const std::vector<ConvergenceCurve> &a, const std::vector<ConvergenceCurve> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.run == y.run && x.points == y.points && x.inside == y.inside &&
            x.cutShort == y.cutShort;
    });
}

std::vector<ConvergenceCurve> takeCurvesUntilEnded(CurvesWorker &worker, Told &told)
{
    std::vector<ConvergenceCurve> curves;
    int seen = 0;
    for (;;) {
        seen = told.waitBeyond(seen);
        CurvesWorker::Taken taken = worker.take();
        for (ConvergenceCurve &curve : taken.curves)
            curves.push_back(std::move(curve));
        if (taken.ended)
            return curves;
    }
}

} // namespace

TEST(CurvesWorker, HandsOverTheCoresCurvesInRunOrderForAnyNumberOfThreads)
{
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        Told told;
        CurvesWorker worker(PhiloxStream(5), 3000, [&] { told(); });
        worker.start(1, 30, threads);
        std::vector<ConvergenceCurve> curves = takeCurvesUntilEnded(worker, told);
        EXPECT_FALSE(worker.busy());
        // And more runs, from the next number on.
        worker.start(31, 5, threads);
        for (ConvergenceCurve &curve : takeCurvesUntilEnded(worker, told))
            curves.push_back(std::move(curve));
        EXPECT_TRUE(sameCurves(curves, coreCurves(5, 1, 35, 3000)));
    }
    EXPECT_EQ(CurvesWorker::threadsAlive(), 0);
}

TEST(CurvesWorker, StopsFromAnotherThreadAndKeepsTheCurvesCompletedInARow)
{
    Told told;
    CurvesWorker worker(PhiloxStream(1), 20000000, [&] { told(); });
    worker.start(1, 1000, 4);
    told.waitBeyond(0);
    worker.stop();
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(CurvesWorker::threadsAlive(), 0);
    const CurvesWorker::Taken taken = worker.take();
    EXPECT_TRUE(taken.ended);
    ASSERT_FALSE(taken.curves.empty());
    ASSERT_LT(taken.curves.size(), 1000u);
    EXPECT_TRUE(sameCurves(taken.curves,
                           coreCurves(1, 1, static_cast<int>(taken.curves.size()), 20000000)));
}
