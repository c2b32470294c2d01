// Independent runs side by side with what they are measured against, each pair timed alternately
// in every iteration so that both see the same machine:
// - one thread's independent runs against the restarting runs of today's experiment, which run
//   on one core (independent_over_restarting, in points a second);
// - K threads against one: K times the runs on K threads over the runs on one, as a share of K
//   (threads_efficiency: 1 when K threads do K times the work in the same time), and the same
//   by the processor time the process spent (cpu_efficiency: 1 when K times the work costs K
//   times the processor time), which a machine busy with other work leaves as it is;
// - each form of the count (AVX-512, AVX2) against the portable one.

#include "ExperimentRunner.h"
#include "PhiloxStream.h"
#include "Processors.h"
#include "internal/PhiloxLanes.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void reportRatios(benchmark::State &state, const std::string &name, std::vector<double> ratios,
                  double overall)
{
    std::sort(ratios.begin(), ratios.end());
    state.counters[name] = overall;
    state.counters[name + "_median"] = ratios[ratios.size() / 2];
    state.counters[name + "_min"] = ratios.front();
    state.counters[name + "_max"] = ratios.back();
}

// The time `runs` more runs of `runner` take.
std::chrono::duration<double> timeRuns(ExperimentRunner &runner, std::int64_t runs,
                                       std::int64_t &inside)
{
    const std::atomic<bool> stop{false};
    const auto start = Clock::now();
    runner.run(runs, stop, [&](std::span<const std::int32_t> batch) {
        for (const std::int32_t k : batch)
            inside += k;
    });
    return Clock::now() - start;
}

// Points a second of M independent runs of N on one worker thread over M restarting runs.
void BM_IndependentOverRestarting(benchmark::State &state)
{
    const auto runs = state.range(0);
    const auto points = static_cast<std::int32_t>(state.range(1));
    ExperimentRunner independent(points, RunWay::independent, 1, 1);
    ExperimentRunner restarting(points);
    std::int64_t inside = 0;
    std::chrono::duration<double> independentTime{0};
    std::chrono::duration<double> restartingTime{0};
    std::vector<double> ratios;
    bool independentFirst = true;
    for (auto _ : state) {
        std::chrono::duration<double> a{0};
        std::chrono::duration<double> b{0};
        if (independentFirst) {
            a = timeRuns(independent, runs, inside);
            b = timeRuns(restarting, runs, inside);
        } else {
            b = timeRuns(restarting, runs, inside);
            a = timeRuns(independent, runs, inside);
        }
        independentFirst = !independentFirst;
        independentTime += a;
        restartingTime += b;
        ratios.push_back(b / a);
    }
    benchmark::DoNotOptimize(inside);
    const double total = static_cast<double>(state.iterations()) * runs * points;
    state.counters["independent_ns_per_point"] = independentTime.count() * 1e9 / total;
    state.counters["restarting_ns_per_point"] = restartingTime.count() * 1e9 / total;
    reportRatios(state, "independent_over_restarting", ratios, restartingTime / independentTime);
}
BENCHMARK(BM_IndependentOverRestarting)
    ->Args({100, 1000000})
    ->Args({100000, 1000})
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// K threads: K * M runs of N on K worker threads against M runs on one, as a share of K.
void BM_ThreadsOverOneThread(benchmark::State &state)
{
    const auto threads = static_cast<unsigned>(state.range(0));
    constexpr std::int64_t runsPerThread = 60;
    constexpr std::int32_t points = 1000000;
    ExperimentRunner one(points, RunWay::independent, 1, 1);
    ExperimentRunner many(points, RunWay::independent, 1, threads);
    std::int64_t inside = 0;
    std::chrono::duration<double> oneTime{0};
    std::chrono::duration<double> manyTime{0};
    std::vector<double> ratios;
    double oneCpu = 0;
    double manyCpu = 0;
    bool oneFirst = true;
    for (auto _ : state) {
        std::chrono::duration<double> a{0};
        std::chrono::duration<double> b{0};
        const auto timeOne = [&] {
            const double start = processSeconds();
            a = timeRuns(one, runsPerThread, inside);
            oneCpu += processSeconds() - start;
        };
        const auto timeMany = [&] {
            const double start = processSeconds();
            b = timeRuns(many, runsPerThread * threads, inside);
            manyCpu += processSeconds() - start;
        };
        if (oneFirst) {
            timeOne();
            timeMany();
        } else {
            timeMany();
            timeOne();
        }
        oneFirst = !oneFirst;
        oneTime += a;
        manyTime += b;
        ratios.push_back(a / b);
    }
    benchmark::DoNotOptimize(inside);
    state.counters["threads"] = threads;
    state.counters["one_thread_points_per_ns"] =
        static_cast<double>(state.iterations()) * runsPerThread * points / (oneTime.count() * 1e9);
    reportRatios(state, "threads_efficiency", ratios, oneTime / manyTime);
    state.counters["cpu_efficiency"] = oneCpu * threads / manyCpu;
}

// Each wide form of the count over the portable one, in points a second.
void BM_FormsOverPortable(benchmark::State &state)
{
    const PhiloxStream stream(1);
    constexpr std::int32_t points = 1000000;
    constexpr int runs = 20;
    const auto timeForm = [&](philox::Form form, std::int64_t &inside) {
        const auto start = Clock::now();
        for (int r = 1; r <= runs; ++r)
            inside += philox::countInside(form, stream.key(), static_cast<std::uint64_t>(r), points,
                                          nullptr)
                          .inside;
        return std::chrono::duration<double>(Clock::now() - start);
    };
    std::int64_t inside = 0;
    std::chrono::duration<double> portable{0};
    std::chrono::duration<double> avx2{0};
    std::chrono::duration<double> avx512{0};
    for (auto _ : state) {
        portable += timeForm(philox::Form::portable, inside);
        if (philox::hasForm(philox::Form::avx2))
            avx2 += timeForm(philox::Form::avx2, inside);
        if (philox::hasForm(philox::Form::avx512))
            avx512 += timeForm(philox::Form::avx512, inside);
    }
    benchmark::DoNotOptimize(inside);
    const double total = static_cast<double>(state.iterations()) * runs * points;
    state.counters["portable_points_per_ns"] = total / (portable.count() * 1e9);
    if (avx2.count() > 0)
        state.counters["avx2_over_portable"] = portable / avx2;
    if (avx512.count() > 0)
        state.counters["avx512_over_portable"] = portable / avx512;
    state.counters["fastest_form"] = static_cast<double>(philox::fastestForm());
}
BENCHMARK(BM_FormsOverPortable)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // K = 1, 2, 4, 8 and every processor the process may use.
    std::vector<unsigned> counts{1, 2, 4, 8};
    const unsigned usable = usableProcessors();
    counts.erase(
        std::remove_if(counts.begin(), counts.end(), [&](unsigned k) { return k > usable; }),
        counts.end());
    if (std::find(counts.begin(), counts.end(), usable) == counts.end())
        counts.push_back(usable);
    for (const unsigned k : counts)
        benchmark::RegisterBenchmark("BM_ThreadsOverOneThread", BM_ThreadsOverOneThread)
            ->Arg(k)
            ->Iterations(7)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
