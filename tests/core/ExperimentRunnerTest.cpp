// The experiment's runs: the same counts as the process's own runs from its start, more runs
// continuing that sequence, batches that hand over every run once, and a stop that leaves the
// generator ready to go on as if there had been none.
#include "ExperimentRunner.h"
#include "EstimationRun.h"
#include "Exception.h"
#include "internal/RandomUniformState.h"

#include "FreshProcess.h"
#include "RecordingWindow.h"

#include <gtest/gtest.h>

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

TEST(ExperimentStop, FromAnotherThreadLeavesTheSequenceWhereTheLastWholeRunLeftIt)
{
    // Runs long enough that the stop lands inside one of them.
    constexpr std::int32_t points = 3000000;
    ExperimentRunner runner(points);
    std::atomic<bool> stop{false};
    std::atomic<int> handed{0};
    std::vector<std::int32_t> inside;
    std::int64_t done = 0;
    std::thread worker([&] {
        done = runner.run(
            1000000, stop,
            [&](std::span<const std::int32_t> batch) {
                inside.insert(inside.end(), batch.begin(), batch.end());
                handed += static_cast<int>(batch.size());
            },
            std::chrono::steady_clock::duration::zero());
    });
    while (handed.load() < 2)
        std::this_thread::yield();
    stop = true;
    worker.join();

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
}

} // namespace
