// The experiment's runs: the same counts as the process's own runs from its start, more runs
// continuing that sequence, batches that hand over every run once, and a stop that leaves the
// generator ready to go on as if there had been none.
#include "ExperimentRunner.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "PhiloxStream.h"
#include "internal/PointLoop.h"
#include "internal/RandomUniformState.h"

#include "FreshProcess.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The counts of the process-wide generator's first runs, as the window's or the CLI's.
std::vector<std::int32_t> processRuns(std::int32_t points, int runs)
{
    std::vector<std::int32_t> inside;
    for (int i = 0; i < runs; ++i) {
        RecordingWindow window(std::to_string(points));
        runEstimation(window);
        inside.push_back(window.results.back().inside);
    }
    return inside;
}

std::vector<std::int32_t>
experimentRuns(ExperimentRunner &runner, std::int64_t runs,
               std::chrono::steady_clock::duration interval = std::chrono::milliseconds(16))
{
    const std::atomic<bool> stop{false};
    std::vector<std::int32_t> inside;
    const std::int64_t done = runner.run(
        runs, stop,
        [&](std::span<const std::int32_t> batch) {
            EXPECT_FALSE(batch.empty());
            inside.insert(inside.end(), batch.begin(), batch.end());
        },
        interval);
    EXPECT_EQ(done, runs);
    return inside;
}

struct Experiment {
    std::int32_t points;
    int runs;
};

class FromAFreshState : public FreshProcess, public testing::WithParamInterface<Experiment> {};

TEST_P(FromAFreshState, EqualsTheProcesssFirstRunsAndMoreRunsContinueThem)
{
    const auto [points, runs] = GetParam();
    ExperimentRunner runner(points);
    std::vector<std::int32_t> inside = experimentRuns(runner, runs);
    const std::vector<std::int32_t> more = experimentRuns(runner, runs / 2 + 1);
    inside.insert(inside.end(), more.begin(), more.end());
    EXPECT_EQ(runner.runsDone(), static_cast<std::int64_t>(inside.size()));
    // The runner never touched the process-wide state: the process's runs start from scratch.
    EXPECT_EQ(random_uniform_internals::processTable().lastOutput, 0);
    EXPECT_EQ(inside, processRuns(points, static_cast<int>(inside.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FromAFreshState,
    testing::Values(Experiment{1, 200}, Experiment{3, 50}, Experiment{1000, 20},
                    Experiment{ExperimentRunner::unstoppableRun, 4},
                    Experiment{ExperimentRunner::unstoppableRun + 1, 4}, Experiment{250001, 3}),
    [](const testing::TestParamInfo<Experiment> &info) {
        return std::to_string(info.param.runs) + "_runs_of_" + std::to_string(info.param.points);
    });

TEST(ExperimentBatches, HandOverEveryRunOnceAndNoMoreOftenThanAsked)
{
    ExperimentRunner everyRun(100);
    int batches = 0;
    const std::atomic<bool> stop{false};
    everyRun.run(
        30, stop,
        [&](std::span<const std::int32_t> batch) {
            ++batches;
            EXPECT_EQ(batch.size(), 1u);
        },
        std::chrono::steady_clock::duration::zero());
    EXPECT_EQ(batches, 30);

    // An interval longer than the experiment: one batch at its end, the same counts.
    ExperimentRunner once(100);
    batches = 0;
    std::vector<std::int32_t> inside;
    once.run(
        30, stop,
        [&](std::span<const std::int32_t> batch) {
            ++batches;
            inside.assign(batch.begin(), batch.end());
        },
        std::chrono::hours(1));
    EXPECT_EQ(batches, 1);
    ExperimentRunner again(100);
    EXPECT_EQ(inside, experimentRuns(again, 30, std::chrono::steady_clock::duration::zero()));
}

TEST(ExperimentStop, BeforeTheStartRunsNothing)
{
    ExperimentRunner runner(1000000);
    const std::atomic<bool> stop{true};
    int batches = 0;
    EXPECT_EQ(runner.run(10, stop, [&](std::span<const std::int32_t>) { ++batches; }), 0);
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(runner.generator(), UniformGenerator());
}

struct Stopped {
    std::int64_t done = 0;
    std::vector<std::int32_t> inside;
};

// Starts `runs` runs on a thread and stops them from this one once `before` have been handed
// over.
Stopped stopAfterRuns(ExperimentRunner &runner, std::int64_t runs, int before)
{
    std::atomic<bool> stop{false};
    std::atomic<int> handed{0};
    Stopped stopped;
    std::thread worker([&] {
        stopped.done = runner.run(
            runs, stop,
            [&](std::span<const std::int32_t> batch) {
                stopped.inside.insert(stopped.inside.end(), batch.begin(), batch.end());
                handed += static_cast<int>(batch.size());
            },
            std::chrono::steady_clock::duration::zero());
    });
    while (handed.load() < before)
        std::this_thread::yield();
    stop = true;
    worker.join();
    return stopped;
}

TEST(ExperimentStop, FromAnotherThreadLeavesTheSequenceWhereTheLastWholeRunLeftIt)
{
    // Runs long enough that the stop lands inside one of them.
    constexpr std::int32_t points = 3000000;
    ExperimentRunner runner(points);
    const auto [done, inside] = stopAfterRuns(runner, 1000000, 2);

    EXPECT_GE(done, 2);
    EXPECT_LT(done, 1000000);
    EXPECT_EQ(static_cast<std::int64_t>(inside.size()), done);
    ExperimentRunner plain(points);
    EXPECT_EQ(inside, experimentRuns(plain, done));
    EXPECT_EQ(runner.generator(), plain.generator()) << "a cut run leaves no trace";
    // And the next runs are the ones that would have come.
    const std::vector<std::int32_t> next = experimentRuns(runner, 2);
    EXPECT_EQ(next, experimentRuns(plain, 2));
}

TEST(ExperimentRunner, RefusesACountBelowOne)
{
    EXPECT_THROW(ExperimentRunner(0), Exception);
    EXPECT_THROW(ExperimentRunner(-5), Exception);
    EXPECT_THROW(ExperimentRunner(0, RunWay::independent), Exception);
}

// Run r of the stream for r = first ... first + runs - 1.
std::vector<std::int32_t> streamRuns(std::uint64_t seed, std::int32_t points, std::uint64_t first,
                                     int runs)
{
    const PhiloxStream stream(seed);
    std::vector<std::int32_t> inside;
    for (int i = 0; i < runs; ++i)
        inside.push_back(stream.countInside(first + static_cast<std::uint64_t>(i), points).inside);
    return inside;
}

struct Threaded {
    std::int32_t points;
    int runs;
    unsigned threads;
};

// Beside the process-wide state as at process start, which they leave alone.
class IndependentRuns : public FreshProcess, public testing::WithParamInterface<Threaded> {};

TEST_P(IndependentRuns, AreTheStreamsRunsInOrderForAnyNumberOfThreads)
{
    const auto [points, runs, threads] = GetParam();
    ExperimentRunner runner(points, RunWay::independent, 77, threads);
    EXPECT_EQ(runner.threads(), threads);
    EXPECT_EQ(runner.seed(), 77u);
    std::vector<std::int32_t> inside =
        experimentRuns(runner, runs, std::chrono::steady_clock::duration::zero());
    // More runs go on numbering where the last call stopped.
    const std::vector<std::int32_t> more = experimentRuns(runner, 3);
    inside.insert(inside.end(), more.begin(), more.end());
    EXPECT_EQ(runner.runsDone(), runs + 3);
    EXPECT_EQ(inside, streamRuns(77, points, 1, runs + 3));
    EXPECT_EQ(random_uniform_internals::processTable().lastOutput, 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, IndependentRuns,
                         testing::Values(Threaded{1, 3000, 1}, Threaded{1, 3000, 8},
                                         Threaded{100, 30000, 3}, Threaded{100, 30000, 8},
                                         Threaded{1000, 700, 1}, Threaded{1000, 700, 2},
                                         Threaded{1000, 700, 3}, Threaded{1000, 700, 8},
                                         Threaded{300001, 7, 3}, Threaded{300001, 7, 8}),
                         [](const testing::TestParamInfo<Threaded> &info) {
                             return std::to_string(info.param.runs) + "_runs_of_" +
                                 std::to_string(info.param.points) + "_on_" +
                                 std::to_string(info.param.threads);
                         });

TEST(IndependentRuns, StoppedFromAnotherThreadKeepRunsInARowAndGoOnWithTheNext)
{
    constexpr std::int32_t points = 2000000;
    ExperimentRunner runner(points, RunWay::independent, 9, 4);
    const auto [done, inside] = stopAfterRuns(runner, 100000, 5);
    EXPECT_GE(done, 5);
    EXPECT_LT(done, 100000);
    EXPECT_EQ(runner.runsDone(), done);
    EXPECT_EQ(inside, streamRuns(9, points, 1, static_cast<int>(done)));
    EXPECT_EQ(experimentRuns(runner, 2),
              streamRuns(9, points, static_cast<std::uint64_t>(done) + 1, 2));
}

// The design's generator drawn one value at a time, never restarted: what carrying on means.
std::vector<std::int32_t> continuedSequence(std::int32_t points, int runs)
{
    UniformGenerator generator(runSeed);
    std::vector<std::int32_t> inside;
    for (int r = 0; r < runs; ++r) {
        std::int32_t k = 0;
        for (std::int32_t i = 0; i < points; ++i) {
            const float x = point_loop::coordinate(generator.next());
            const float y = point_loop::coordinate(generator.next());
            k += isInsideUnitCircle(x, y);
        }
        inside.push_back(k);
    }
    return inside;
}

TEST(CarriedOnRuns, HalfAPeriodOnTheStatesAreTheFirstOnesNegated)
{
    // 16807^((p - 1) / 2) = -1 modulo p: the state half a period after any s is p - s, whose
    // value is 1 - s / p, so the carried-on points stop being new after that many draws.
    constexpr std::int64_t halfPeriod = (uniform_generator::modulus - 1) / 2;
    // Two draws a point.
    EXPECT_EQ(carriedOnIndependentPoints, halfPeriod / 2);
    std::uint64_t power = 1;
    std::uint64_t base = uniform_generator::multiplier;
    for (std::int64_t e = halfPeriod; e > 0; e >>= 1) {
        if (e & 1)
            power = power * base % uniform_generator::modulus;
        base = base * base % uniform_generator::modulus;
    }
    EXPECT_EQ(power, std::uint64_t(uniform_generator::modulus) - 1);
}

TEST(CarriedOnRuns, ContinueTheSequenceFromRunToRunAndStartAsTheRestartingOnes)
{
    for (const std::int32_t points : {1, 2, 1000, ExperimentRunner::unstoppableRun + 1}) {
        ExperimentRunner carried(points, RunWay::carriedOn);
        std::vector<std::int32_t> inside = experimentRuns(carried, 5);
        const std::vector<std::int32_t> more = experimentRuns(carried, 2);
        inside.insert(inside.end(), more.begin(), more.end());
        EXPECT_EQ(inside, continuedSequence(points, 7)) << points << " points";
        ExperimentRunner restarting(points, RunWay::restarting);
        EXPECT_EQ(experimentRuns(restarting, 1).front(), inside.front());
    }
    // The short runs that restart collapse onto few values; carried on, they do not.
    ExperimentRunner restarting(1, RunWay::restarting);
    ExperimentRunner carried(1, RunWay::carriedOn);
    const std::vector<std::int32_t> r = experimentRuns(restarting, 2000);
    const std::vector<std::int32_t> c = experimentRuns(carried, 2000);
    EXPECT_LT(std::count(r.begin(), r.end(), 1), 100);
    EXPECT_GT(std::count(c.begin(), c.end(), 1), 1400);
}

} // namespace
