// What the estimation costs without any window: a generator call, a whole run against window
// operations that do nothing, and the two side by side as a ratio per point.

#include "EstimationRun.h"
#include "NullWindow.h"
#include "RandomUniform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

void BM_RandomUniform(benchmark::State &state)
{
    std::int32_t seed = 12323;
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomUniform(seed));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomUniform);

// Two calls and the classification per point, nothing else: the floor for a whole run.
void BM_TwoCallsAndClassification(benchmark::State &state)
{
    std::int32_t seed = 12323;
    std::int32_t inside = 0;
    for (auto _ : state) {
        const float x = 2.0f * RandomUniform(seed) - 1.0f;
        const float y = 2.0f * RandomUniform(seed) - 1.0f;
        inside += isInsideUnitCircle(x, y);
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoCallsAndClassification);

void BM_RunWithNullWindow(benchmark::State &state)
{
    NullWindow window(std::to_string(state.range(0)));
    for (auto _ : state)
        runEstimation(window);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunWithNullWindow)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// A run of N points and 2N generator calls, timed alternately in the same iteration, so that
// both see the same machine; reports nanoseconds per point of each and their ratio.
void BM_RunOverTwoCalls(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    NullWindow window(std::to_string(n));
    std::int32_t seed = 12323;
    std::chrono::duration<double, std::nano> callsTime{0};
    std::chrono::duration<double, std::nano> runTime{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t i = 0; i < 2 * n; ++i)
            benchmark::DoNotOptimize(RandomUniform(seed));
        const auto middle = std::chrono::steady_clock::now();
        runEstimation(window);
        const auto end = std::chrono::steady_clock::now();
        callsTime += middle - start;
        runTime += end - middle;
    }
    const double points = static_cast<double>(state.iterations()) * n;
    state.counters["two_calls_ns_per_point"] = callsTime.count() / points;
    state.counters["run_ns_per_point"] = runTime.count() / points;
    state.counters["run_over_two_calls"] = runTime / callsTime;
}
BENCHMARK(BM_RunOverTwoCalls)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
