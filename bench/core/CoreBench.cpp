// What the estimation costs without any window: a generator call, a whole run against window
// operations that do nothing, and the two side by side as a ratio per point; the run beside the
// one-call run it replaced, and beside a count that needs no window at all.

#include "EstimationRun.h"
#include "NullWindow.h"
#include "OneCallRun.h"
#include "RandomUniform.h"
#include "UniformGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The table's chain alone through n points, in blocks of two draws a point with their states
// computed ahead, as a run's blocks go, from a running state of its own: the limit that a run,
// which also makes and classifies its points in the chain's shadow, can only approach.
class ChainAlone {
public:
    ChainAlone()
    {
        UniformGenerator generator;
        generator.next();
        table_ = generator.table();
        seed_ = generator.seed();
    }

    std::int32_t run(std::int32_t n)
    {
        constexpr int blockPoints = pointsPerEventPass;
        std::int32_t entries[2 * blockPoints];
        std::int32_t sum = 0;
        for (std::int32_t first = 0; first < n; first += blockPoints) {
            const int count = static_cast<int>(std::min(n - first, blockPoints));
            uniform_generator::BlockShuffle shuffle(table_);
            for (int k = 0; k < 2 * count; ++k)
                entries[k] = shuffle.draw(uniform_generator::stateAfter(seed_, k + 1));
            shuffle.finish();
            seed_ = uniform_generator::stateAfter(seed_, 2 * count);
            benchmark::DoNotOptimize(entries);
            sum += entries[0];
        }
        return sum;
    }

private:
    ShuffleTable table_;
    std::int32_t seed_ = 0;
};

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

// Do-nothing window operations that keep the count line, so that the runs compared can be seen
// to agree.
class CountingNullWindow : public NullWindow {
public:
    using NullWindow::NullWindow;
    void appendResultLine(const std::string &line) override
    {
        if (line.starts_with(insideCountPrefix))
            countLine = line;
    }
    std::string countLine;
};

// The run of N points four ways in the same iteration, in turn: the one-call run it replaced,
// today's run (both on do-nothing window operations), a count without a window and the chain
// of draws alone. Each has a
// generator state of its own, fresh at the first call, so that they stay in step run by run
// whatever else the process ran before.
void BM_RunOverOneCallRun(benchmark::State &state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    CountingNullWindow oneCallWindow(std::to_string(n));
    CountingNullWindow window(std::to_string(n));
    // Every call of the benchmark goes on where the last one left these states.
    static UniformGenerator runGenerator;
    static UniformGenerator countGenerator;
    std::chrono::duration<double, std::nano> oneCallTime{0};
    std::chrono::duration<double, std::nano> runTime{0};
    std::chrono::duration<double, std::nano> countTime{0};
    std::chrono::duration<double, std::nano> chainTime{0};
    ChainAlone chain;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        one_call::runEstimation(oneCallWindow);
        const auto afterOneCall = std::chrono::steady_clock::now();
        runEstimation(window, runGenerator);
        const auto afterRun = std::chrono::steady_clock::now();
        const InsideCount count = countInside(countGenerator, n);
        const auto afterCount = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(chain.run(n));
        const auto end = std::chrono::steady_clock::now();
        oneCallTime += afterOneCall - start;
        runTime += afterRun - afterOneCall;
        countTime += afterCount - afterRun;
        chainTime += end - afterCount;
        if (window.countLine != oneCallWindow.countLine ||
            window.countLine != insideCountPrefix + std::to_string(count.inside)) {
            state.SkipWithError("the runs disagree");
            break;
        }
    }
    const double points = static_cast<double>(state.iterations()) * n;
    state.counters["one_call_ns_per_point"] = oneCallTime.count() / points;
    state.counters["run_ns_per_point"] = runTime.count() / points;
    state.counters["count_ns_per_point"] = countTime.count() / points;
    state.counters["run_over_one_call"] = runTime / oneCallTime;
    state.counters["count_over_one_call"] = countTime / oneCallTime;
    state.counters["chain_ns_per_point"] = chainTime.count() / points;
    state.counters["run_over_chain"] = runTime / chainTime;
    state.counters["count_over_chain"] = countTime / chainTime;
}
BENCHMARK(BM_RunOverOneCallRun)->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
