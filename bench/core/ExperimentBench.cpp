// What the statistics of runs cost beside the run itself: an experiment's runs (a generator of
// their own, no window) against as many core-only runs through window operations that do
// nothing, and a run counted into a convergence curve against the same run without; what the
// Convergence window computes from theory for a new count (the band and the error's median and
// 95 % bound at every sampled n) against the run of that count; each pair timed alternately in
// every iteration, so that both see the same machine.

#include "BinomialBand.h"
#include "ConvergenceSampling.h"
#include "ConvergenceTracking.h"
#include "EstimationRun.h"
#include "ExperimentRunner.h"
#include "NullWindow.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The processor time of the calling thread: on a machine shared with other work, what a side
// cost itself, whatever else took the processor meanwhile.
double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The ratio of each iteration, its median and range as counters beside the overall ratio.
void reportRatios(benchmark::State &state, const char *name, std::vector<double> ratios,
                  double overall)
{
    std::sort(ratios.begin(), ratios.end());
    state.counters[name] = overall;
    state.counters[std::string(name) + "_median"] = ratios[ratios.size() / 2];
    state.counters[std::string(name) + "_min"] = ratios.front();
    state.counters[std::string(name) + "_max"] = ratios.back();
}

// Points a second of an experiment of M runs of N over those of M core-only runs of N.
void BM_ExperimentOverCoreRun(benchmark::State &state)
{
    const auto runs = state.range(0);
    const auto points = static_cast<std::int32_t>(state.range(1));
    NullWindow window(std::to_string(points));
    ExperimentRunner runner(points);
    const std::atomic<bool> stop{false};
    std::int64_t inside = 0;
    std::chrono::duration<double> experimentTime{0};
    std::chrono::duration<double> coreTime{0};
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    bool experimentFirst = true;
    for (auto _ : state) {
        std::chrono::duration<double> experiment{0};
        std::chrono::duration<double> core{0};
        double experimentCpu = 0;
        double coreCpu = 0;
        for (int side = 0; side < 2; ++side) {
            const auto start = Clock::now();
            const double startCpu = threadSeconds();
            if ((side == 0) == experimentFirst) {
                runner.run(runs, stop, [&](std::span<const std::int32_t> batch) {
                    for (const std::int32_t k : batch)
                        inside += k;
                });
                experiment = Clock::now() - start;
                experimentCpu = threadSeconds() - startCpu;
            } else {
                for (std::int64_t i = 0; i < runs; ++i)
                    runEstimation(window);
                core = Clock::now() - start;
                coreCpu = threadSeconds() - startCpu;
            }
        }
        cpuRatios.push_back(coreCpu / experimentCpu);
        experimentFirst = !experimentFirst;
        benchmark::DoNotOptimize(inside);
        experimentTime += experiment;
        coreTime += core;
        // Points a second, experiment over core: the core's time over the experiment's.
        ratios.push_back(core.count() / experiment.count());
    }
    const double total = static_cast<double>(state.iterations()) * runs * points;
    state.counters["experiment_ns_per_point"] = experimentTime.count() * 1e9 / total;
    state.counters["core_ns_per_point"] = coreTime.count() * 1e9 / total;
    reportRatios(state, "experiment_over_core_points_per_s", ratios, coreTime / experimentTime);
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["by_cpu_time_median"] = cpuRatios[cpuRatios.size() / 2];
    state.counters["by_cpu_time_min"] = cpuRatios.front();
    state.counters["by_cpu_time_max"] = cpuRatios.back();
}
BENCHMARK(BM_ExperimentOverCoreRun)
    ->Args({1000, 1000000})
    ->Args({100000, 1000})
    ->Iterations(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Window operations that do nothing but count each point into a curve where they receive it,
// as a window does that shows the curves.
class CountingNullWindow : public NullWindow {
public:
    CountingNullWindow(std::string countText, ConvergenceRecorder &recorder)
        : NullWindow(std::move(countText)), recorder_(recorder)
    {}
    void setProgressMax(std::int32_t maximum) override { recorder_.beginRun(maximum); }
    void addPoint(double x, double y, const std::string &label, TColor colour) override
    {
        NullWindow::addPoint(x, y, label, colour);
        recorder_.addPoint(colour == insideColour);
    }

private:
    ConvergenceRecorder &recorder_;
};

// A run whose points are counted into a convergence curve, over the same run without: counted
// where the window receives them (counter counted_over_plain), and through ConvergenceTracking
// around the window's operations, as circle-area-cli --convergence does (tracked_over_plain).
void BM_ConvergenceOverPlainRun(benchmark::State &state)
{
    const auto points = state.range(0);
    NullWindow window(std::to_string(points));
    ConvergenceRecorder recorder(20);
    CountingNullWindow counting(std::to_string(points), recorder);
    std::chrono::duration<double> plainTime{0};
    std::chrono::duration<double> countedTime{0};
    std::chrono::duration<double> trackedTime{0};
    std::vector<double> counted;
    std::vector<double> tracked;
    for (auto _ : state) {
        const auto start = Clock::now();
        runEstimation(window);
        const auto afterPlain = Clock::now();
        runEstimation(counting);
        const auto afterCounted = Clock::now();
        runEstimationTracked(window, recorder);
        const auto end = Clock::now();
        const std::chrono::duration<double> plain = afterPlain - start;
        const std::chrono::duration<double> countedRun = afterCounted - afterPlain;
        const std::chrono::duration<double> trackedRun = end - afterCounted;
        plainTime += plain;
        countedTime += countedRun;
        trackedTime += trackedRun;
        counted.push_back(countedRun / plain);
        tracked.push_back(trackedRun / plain);
    }
    reportRatios(state, "counted_over_plain", counted, countedTime / plainTime);
    reportRatios(state, "tracked_over_plain", tracked, trackedTime / plainTime);
}
BENCHMARK(BM_ConvergenceOverPlainRun)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The band at every sampled n of a run of N points and the error's median and 95 % bound there,
// over the run itself: the window computes both when a run of a new count begins
// (band_over_run, quantiles_over_run, quantiles_over_band).
void BM_TheoryOverRun(benchmark::State &state)
{
    const auto points = static_cast<std::int32_t>(state.range(0));
    NullWindow window(std::to_string(points));
    const std::vector<std::int32_t> counts = convergence::sampledCounts(points);
    std::vector<double> bandRatios;
    std::vector<double> quantileRatios;
    std::vector<double> quantileOverBand;
    std::chrono::duration<double> runTime{0};
    std::chrono::duration<double> bandTime{0};
    std::chrono::duration<double> quantileTime{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        runEstimation(window);
        const auto afterRun = Clock::now();
        std::int64_t sum = 0;
        for (const std::int32_t n : counts)
            sum += insideCountBand(n).high;
        const auto afterBand = Clock::now();
        double sizes = 0;
        for (const std::int32_t n : counts)
            sizes += errorQuantilePercent(n, 0.5) + errorQuantilePercent(n, 0.95);
        const auto end = Clock::now();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(sizes);
        const std::chrono::duration<double> run = afterRun - start;
        const std::chrono::duration<double> band = afterBand - afterRun;
        const std::chrono::duration<double> quantiles = end - afterBand;
        runTime += run;
        bandTime += band;
        quantileTime += quantiles;
        bandRatios.push_back(band / run);
        quantileRatios.push_back(quantiles / run);
        quantileOverBand.push_back(quantiles / band);
    }
    state.counters["sampled_counts"] = static_cast<double>(counts.size());
    reportRatios(state, "band_over_run", bandRatios, bandTime / runTime);
    reportRatios(state, "quantiles_over_run", quantileRatios, quantileTime / runTime);
    reportRatios(state, "quantiles_over_band", quantileOverBand, quantileTime / bandTime);
}
BENCHMARK(BM_TheoryOverRun)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(10000000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
