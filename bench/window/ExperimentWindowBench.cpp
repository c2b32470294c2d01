// An experiment through the Experiment window (shown offscreen, its runs on the window's worker
// thread, the histogram, running mean and table updated as batches arrive) against as many
// core-only runs on the main thread through window operations that do nothing, and against the
// experiment's runner alone on the main thread, with no window; the three timed in turn in
// every iteration, each first in turn, so that all see the same machine. Counters
// window_over_core_points_per_s and window_over_runner_points_per_s: the window's points a
// second over the others', each with its median, least and greatest over the iterations. The
// runs restart at 12323, as the main window's, so that all three draw the same points.
// BM_ExperimentWindowLive: runs of one way (the third argument: 0 independent, on every usable
// processor, 1 restarting, 2 carried on) through the window against the runner alone drawing
// them the same way, in turn; and while the window's runs go, how live it stays and how soon
// Stop ends them, each over the screen's frame: the longest wait of a timer that asks every
// millisecond (longest_wait_over_frame) and the time Stop takes from its call to its return, the
// threads joined and the results shown (stop_over_frame), each the greatest over the
// iterations. Runs offscreen unless QT_QPA_PLATFORM says else.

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
#include <QScreen>
#include <QTimer>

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
    experiment.chooseWay(RunWay::restarting);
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

void BM_ExperimentWindowLive(benchmark::State &state)
{
    const auto runs = state.range(0);
    const auto points = state.range(1);
    const RunWay way = state.range(2) == 0 ? RunWay::independent
        : state.range(2) == 1              ? RunWay::restarting
                                           : RunWay::carriedOn;
    form->showExperiment();
    ExperimentWindow &experiment = *form->experimentWindow();
    experiment.chooseWay(way);
    experiment.seedEdit()->setText(QStringLiteral("1"));
    experiment.runsEdit()->setText(QString::number(runs));
    experiment.pointsEdit()->setText(QString::number(points));
    const QScreen *screen = experiment.screen();
    const double frame =
        1.0 / (screen != nullptr && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0);
    const std::atomic<bool> noStop{false};
    std::int64_t inside = 0;
    double times[2] = {};
    std::vector<double> overRunner;
    double longestWait = 0;
    double longestStop = 0;
    // Every millisecond while the window's runs go: the longest the event loop kept it waiting.
    QTimer ticks;
    ticks.setInterval(1);
    Clock::time_point lastTick;
    bool ticking = false;
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
        const auto now = Clock::now();
        if (ticking)
            longestWait =
                std::max(longestWait, std::chrono::duration<double>(now - lastTick).count());
        lastTick = now;
        ticking = true;
    });
    int first = 0;
    for (auto _ : state) {
        double seconds[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (first + turn) % 2;
            const auto start = Clock::now();
            if (side == 0) {
                experiment.startExperiment();
                ticking = false;
                ticks.start();
                while (experiment.running())
                    QCoreApplication::processEvents(QEventLoop::AllEvents |
                                                    QEventLoop::WaitForMoreEvents);
                ticks.stop();
                if (experiment.statistics()->runs() != runs)
                    state.SkipWithError("the experiment did not make every run");
            } else {
                ExperimentRunner runner(static_cast<std::int32_t>(points), way, 1);
                runner.run(runs, noStop, [&](std::span<const std::int32_t> batch) {
                    for (const std::int32_t k : batch)
                        inside += k;
                });
            }
            seconds[side] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        benchmark::DoNotOptimize(inside);
        first = (first + 1) % 2;
        for (int side = 0; side < 2; ++side)
            times[side] += seconds[side];
        overRunner.push_back(seconds[1] / seconds[0]);

        // Stop, a quarter of the way through the same experiment.
        experiment.startExperiment();
        const auto until = Clock::now() + std::chrono::duration<double>(seconds[0] / 4);
        while (Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto stopping = Clock::now();
        experiment.stopExperiment();
        longestStop =
            std::max(longestStop, std::chrono::duration<double>(Clock::now() - stopping).count());
        if (experiment.running())
            state.SkipWithError("Stop did not end the runs");
    }
    std::sort(overRunner.begin(), overRunner.end());
    state.counters["window_over_runner_points_per_s"] = times[1] / times[0];
    state.counters["window_over_runner_points_per_s_median"] = overRunner[overRunner.size() / 2];
    state.counters["window_over_runner_points_per_s_min"] = overRunner.front();
    state.counters["window_over_runner_points_per_s_max"] = overRunner.back();
    state.counters["window_points_per_s"] =
        static_cast<double>(state.iterations()) * static_cast<double>(runs * points) / times[0];
    state.counters["longest_wait_over_frame"] = longestWait / frame;
    state.counters["stop_over_frame"] = longestStop / frame;
    state.counters["frame_ms"] = frame * 1e3;
}
BENCHMARK(BM_ExperimentWindowLive)
    ->Args({1000, 10000000, 0})
    ->Args({100000, 10000, 0})
    ->Args({100, 10000000, 1})
    ->Args({10000, 10000, 1})
    ->Iterations(6)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) { return runBenchmarksOnMainWindow(argc, argv, form); }
