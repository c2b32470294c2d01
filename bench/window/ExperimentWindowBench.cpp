// An experiment through the Experiment window (shown offscreen, its runs on the window's worker
// thread, the histogram, running mean and table updated as batches arrive) against as many
// core-only runs on the main thread through window operations that do nothing, and against the
// experiment's runner alone on the main thread, with no window; the three timed in turn in
// every iteration, each first in turn, so that all see the same machine. Counters
// window_over_core_points_per_s and window_over_runner_points_per_s: the window's points a
// second over the others', each with its median, least and greatest over the iterations.
// Runs offscreen unless QT_QPA_PLATFORM says else.

// Before any Qt header: the generator's table has a member named as one of Qt's keywords.
#include "ExperimentRunner.h"

#include "Application.h"
#include "BenchmarkMain.h"
#include "EstimationRun.h"
#include "NullWindow.h"
#include "experiment/ExperimentWindow.h"
#include "main/Unit1.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TForm1 *form = nullptr;

void BM_ExperimentWindowOverCoreRun(benchmark::State &state)
{
    const auto runs = state.range(0);
    const auto points = state.range(1);
    NullWindow window(std::to_string(points));
    form->showExperiment();
    ExperimentWindow &experiment = *form->experimentWindow();
    experiment.runsEdit()->setText(QString::number(runs));
    experiment.pointsEdit()->setText(QString::number(points));
    ExperimentRunner runner(static_cast<std::int32_t>(points));
    const std::atomic<bool> noStop{false};
    std::int64_t inside = 0;
    // Seconds of the window, the core-only runs and the runner alone, in all iterations.
    double times[3] = {};
    std::vector<double> overCore;
    std::vector<double> overRunner;
    int first = 0;
    for (auto _ : state) {
        double seconds[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int side = (first + turn) % 3;
            const auto start = Clock::now();
            if (side == 0) {
                experiment.startExperiment();
                while (experiment.running())
                    QCoreApplication::processEvents(QEventLoop::AllEvents |
                                                    QEventLoop::WaitForMoreEvents);
                if (experiment.statistics()->runs() != runs)
                    state.SkipWithError("the experiment did not make every run");
            } else if (side == 1) {
                for (std::int64_t i = 0; i < runs; ++i)
                    runEstimation(window);
            } else {
                runner.run(runs, noStop, [&](std::span<const std::int32_t> batch) {
                    for (const std::int32_t k : batch)
                        inside += k;
                });
            }
            seconds[side] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        benchmark::DoNotOptimize(inside);
        first = (first + 1) % 3;
        for (int side = 0; side < 3; ++side)
            times[side] += seconds[side];
        overCore.push_back(seconds[1] / seconds[0]);
        overRunner.push_back(seconds[2] / seconds[0]);
    }
    const double total =
        static_cast<double>(state.iterations()) * static_cast<double>(runs * points);
    state.counters["window_ns_per_point"] = times[0] * 1e9 / total;
    state.counters["core_ns_per_point"] = times[1] * 1e9 / total;
    state.counters["runner_ns_per_point"] = times[2] * 1e9 / total;
    const auto report = [&](const std::string &name, std::vector<double> ratios, double overall) {
        std::sort(ratios.begin(), ratios.end());
        state.counters[name] = overall;
        state.counters[name + "_median"] = ratios[ratios.size() / 2];
        state.counters[name + "_min"] = ratios.front();
        state.counters[name + "_max"] = ratios.back();
    };
    report("window_over_core_points_per_s", overCore, times[1] / times[0]);
    report("window_over_runner_points_per_s", overRunner, times[2] / times[0]);
}
BENCHMARK(BM_ExperimentWindowOverCoreRun)
    ->Args({1000, 1000000})
    ->Args({100000, 1000})
    ->Iterations(6)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnMainWindow(argc, argv, form); }
