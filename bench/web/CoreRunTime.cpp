// The core alone, timed the same way natively and in WebAssembly: runs of N points counted
// without a window, as an experiment makes them, in nanoseconds a point. Built natively here
// and by web/ with emscripten; bench/web/page-bench.mjs runs both side by side, the WebAssembly
// one in Chromium.

#include "EstimationRun.h"
#include "UniformGenerator.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

// The counts go here, so that no run can be left out as unused.
volatile std::int64_t insideTotal = 0;

double nanosecondsPerPoint(std::int32_t points, int runs)
{
    UniformGenerator generator;
    std::int64_t inside = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        inside += countInside(generator, points).inside;
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    insideTotal = insideTotal + inside;
    return took.count() / (static_cast<double>(points) * runs);
}

} // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE double coreNanosecondsPerPoint(std::int32_t points, int runs)
{
    return nanosecondsPerPoint(points, runs);
}
#else
// Usage: web_core_time POINTS RUNS; prints the nanoseconds a point.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: web_core_time POINTS RUNS\n");
        return 2;
    }
    std::printf("%.4f\n", nanosecondsPerPoint(std::atoi(argv[1]), std::atoi(argv[2])));
    return 0;
}
#endif
