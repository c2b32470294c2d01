// Window operations that do nothing but keep the compiler from dropping the points: the
// yardstick against which the benchmarks measure what a real window adds to a run.
#pragma once

#include "WindowOperations.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

class NullWindow : public WindowOperations {
public:
    explicit NullWindow(std::string countText) : countText_(std::move(countText)) {}
    std::string pointCountText() override { return countText_; }
    void setProgressMax(std::int32_t) override {}
    void setProgressPosition(std::int32_t) override {}
    void processMessages() override {}
    std::int32_t pointCount() override { return 0; }
    void clearPoints() override {}
    void addPoint(double x, double y, const std::string &, TColor colour) override
    {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(colour);
    }
    void addPoints(const float *coordinates, const TColor *colours, int count, int &added) override
    {
        // Counted in a local: `added` itself, which the barriers below keep in memory, would tie
        // every point to the one before through a store and a reload, a cost of this stand-in
        // (0.5-0.8 ns a point here) that no window has to pay.
        for (int i = added; i < count; ++i) {
            benchmark::DoNotOptimize(coordinates[2 * i]);
            benchmark::DoNotOptimize(coordinates[2 * i + 1]);
            benchmark::DoNotOptimize(colours[i]);
        }
        added = count;
    }
    // The run's own form of a block, looked at as it comes: no colour made a point.
    void addClassifiedPoints(const float *coordinates, const std::uint64_t *insideBits, int,
                             int count, int &added) override
    {
        for (int i = added; i < count; ++i) {
            benchmark::DoNotOptimize(coordinates[2 * i]);
            benchmark::DoNotOptimize(coordinates[2 * i + 1]);
        }
        for (int w = added / 64; w < (count + 63) / 64; ++w)
            benchmark::DoNotOptimize(insideBits[w]);
        added = count;
    }
    void appendResultLine(const std::string &) override {}
    void appendResult(const RunResult &) override {}

private:
    std::string countText_;
};
