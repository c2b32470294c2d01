// An experiment through the Experiment window (shown offscreen, its runs on the window's worker
// thread, the histogram, running mean and table updated as batches arrive) against as many
// core-only runs on the main thread through window operations that do nothing; the two timed
// alternately in every iteration, so that both see the same machine. Counter
// window_over_core_points_per_s: the experiment's points a second over the core's, with its
// median, least and greatest over the iterations.
// Runs offscreen unless QT_QPA_PLATFORM says else.
#include "Application.h"
#include "EstimationRun.h"
#include "ExperimentWindow.h"
#include "MainWindow.h"
#include "NullWindow.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>

#include <algorithm>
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
    std::chrono::duration<double> experimentTime{0};
    std::chrono::duration<double> coreTime{0};
    std::vector<double> ratios;
    bool experimentFirst = true;
    for (auto _ : state) {
        std::chrono::duration<double> inWindow{0};
        std::chrono::duration<double> core{0};
        for (int side = 0; side < 2; ++side) {
            const auto start = Clock::now();
            if ((side == 0) == experimentFirst) {
                experiment.startExperiment();
                while (experiment.running())
                    QCoreApplication::processEvents(QEventLoop::AllEvents |
                                                    QEventLoop::WaitForMoreEvents);
                inWindow = Clock::now() - start;
                if (experiment.statistics()->runs() != runs)
                    state.SkipWithError("the experiment did not make every run");
            } else {
                for (std::int64_t i = 0; i < runs; ++i)
                    runEstimation(window);
                core = Clock::now() - start;
            }
        }
        experimentFirst = !experimentFirst;
        experimentTime += inWindow;
        coreTime += core;
        ratios.push_back(core.count() / inWindow.count());
    }
    std::sort(ratios.begin(), ratios.end());
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(runs * points);
    state.counters["window_ns_per_point"] = experimentTime.count() * 1e9 / total;
    state.counters["core_ns_per_point"] = coreTime.count() * 1e9 / total;
    state.counters["window_over_core_points_per_s"] = coreTime / experimentTime;
    state.counters["window_over_core_points_per_s_median"] = ratios[ratios.size() / 2];
    state.counters["window_over_core_points_per_s_min"] = ratios.front();
    state.counters["window_over_core_points_per_s_max"] = ratios.back();
}
BENCHMARK(BM_ExperimentWindowOverCoreRun)
    ->Args({1000, 1000000})
    ->Args({100000, 1000})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    preferHeadless();
    TApplication application(argv);
    form = showMainWindow();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
